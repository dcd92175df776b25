/*
 * Queues work on the default main context; g_main_context_invoke_full runs it at once when the
 * caller already owns that context, and the destroy notify frees the heap copy once it has run.
 */
#include "framework/main_thread.hpp"

#include <glib.h>

#include "framework/panic_edge.hpp"

namespace quillmere::framework {

void run_on_main(std::function<void()> work) {
  auto* task = new std::function<void()>(std::move(work));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* task = static_cast<std::function<void()>*>(data);
        run_at_main_loop_edge(*task);
        return G_SOURCE_REMOVE;
      },
      task, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace quillmere::framework
