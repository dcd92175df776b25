/*
 * Gives any thread the shared states, windows by label and page events, handing window work to the
 * main thread.
 */
#include "framework/host_app_handle.hpp"

#include "framework/app_core.hpp"
#include "framework/main_thread.hpp"
#include "framework/main_window.hpp"

namespace quillmere::framework {

const SharedStates& HostAppHandle::states() const { return core_->states; }

std::optional<HostWindow> HostAppHandle::find_window(const std::string& label) const {
  // An entry whose gtk_window() is null counts as not found, as a missing label does.
  const bool exists = run_on_main_and_wait<bool>([&] {
    auto found = core_->windows.find(label);
    return found != core_->windows.end() && found->second->gtk_window() != nullptr;
  });
  if (!exists) return std::nullopt;
  return HostWindow(core_, label);
}

void HostAppHandle::emit_event(const std::string& name, const std::string& json_payload) const {
  // Only a weak pointer is held, so an event queued as the application goes away is dropped.
  run_on_main([core = std::weak_ptr<AppCore>(core_), name, json_payload] {
    auto app = core.lock();
    if (!app) return;
    for (auto& [label, window] : app->windows) window->emit_event(name, json_payload);
  });
}

}  // namespace quillmere::framework
