/*
 * Starts the application by queuing the first window's creation as a high-priority idle task, then
 * running the GTK loop on this thread.
 */
#include "framework/host_app.hpp"

#include <gtk/gtk.h>

#include "framework/main_window.hpp"
#include "framework/panic_edge.hpp"

namespace quillmere::framework {

void HostApp::run_event_loop() {
  auto core = core_;
  // The idle source holds its own heap copy of the shared core, freed by the destroy notify, so
  // the core lives until the task has run.
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer data) -> gboolean {
        auto* app = static_cast<std::shared_ptr<AppCore>*>(data);
        run_at_main_loop_edge([&] {
          const MainWindowSettings& settings = (*app)->context.main_window;
          (*app)->windows[settings.label] = std::make_unique<MainWindow>(*app, settings);
          if ((*app)->setup_step) (*app)->setup_step(HostAppHandle(*app));
        });
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<AppCore>(core), [](gpointer data) { delete static_cast<std::shared_ptr<AppCore>*>(data); });
  gtk_main();
  // Reached only if gtk_main returns; the process then ends with status 0.
  end_process(0);
}

}  // namespace quillmere::framework
