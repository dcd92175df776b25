#include "framework/spawn_task.hpp"

#include <gio/gio.h>

#include "framework/panic_edge.hpp"

namespace quillmere::framework {

void spawn_task(std::function<void()> work) {
  // No source object, cancellable or callback, so the task reports nothing back.
  GTask* task = g_task_new(nullptr, nullptr, nullptr, nullptr);
  g_task_set_task_data(task, new std::function<void()>(std::move(work)),
                       [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  g_task_run_in_thread(task, [](GTask*, gpointer, gpointer data, GCancellable*) {
    run_at_thread_edge(*static_cast<std::function<void()>*>(data));
  });
  // Drops the caller's reference; the running task keeps its own, and the work is deleted with the
  // task data.
  g_object_unref(task);
}

}  // namespace quillmere::framework
