#pragma once
// A copyable handle of the running application: shared states, windows by label, events to the page.

#include <memory>
#include <optional>
#include <string>

#include "framework/host_window.hpp"
#include "framework/shared_states.hpp"
#include "util/panic.hpp"

namespace quillmere::framework {

struct AppCore;

class HostAppHandle {
 public:
  explicit HostAppHandle(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}

  // The registered value of type T; a missing one is an unexpected state and panics.
  template <class T>
  std::shared_ptr<T> shared_state() const {
    auto value = states().find<T>();
    if (!value) panic("state not managed for this type");
    return value;
  }

  std::optional<HostWindow> find_window(const std::string& label) const;

  // Sends an event with a JSON payload to every page; callable from any thread.
  void emit_event(const std::string& name, const std::string& json_payload) const;

  const std::shared_ptr<AppCore>& core() const { return core_; }

 private:
  const SharedStates& states() const;
  std::shared_ptr<AppCore> core_;
};

}  // namespace quillmere::framework
