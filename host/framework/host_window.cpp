/*
 * Each operation looks its window up again on the main thread while the caller waits, and fails
 * with "window not found" when the application or the window is gone.
 */
#include "framework/host_window.hpp"

#include "framework/app_core.hpp"
#include "framework/main_thread.hpp"
#include "framework/main_window.hpp"

namespace quillmere::framework {
namespace {

MainWindow* window_by_label(const std::weak_ptr<AppCore>& core, const std::string& label) {
  auto app = core.lock();
  if (!app) return nullptr;
  auto found = app->windows.find(label);
  // An entry whose gtk_window() is null counts as absent, as a missing label does.
  return found == app->windows.end() || !found->second->gtk_window() ? nullptr : found->second.get();
}

Failure window_gone() { return fail("window not found"); }

}  // namespace

Result<bool> HostWindow::is_shown() const {
  // The lambda captures by reference; run_on_main_and_wait does not return before it has run.
  return run_on_main_and_wait<Result<bool>>([&]() -> Result<bool> {
    MainWindow* window = window_by_label(core_, label_);
    if (!window) return window_gone();
    return window->is_shown();
  });
}

Result<void> HostWindow::make_visible() const {
  return run_on_main_and_wait<Result<void>>([&]() -> Result<void> {
    MainWindow* window = window_by_label(core_, label_);
    if (!window) return window_gone();
    window->show();
    return {};
  });
}

Result<void> HostWindow::destroy() const {
  return run_on_main_and_wait<Result<void>>([&]() -> Result<void> {
    MainWindow* window = window_by_label(core_, label_);
    // Destroying a window that is already gone returns the failure rather than succeeding quietly.
    if (!window) return window_gone();
    window->destroy();
    return {};
  });
}

}  // namespace quillmere::framework
