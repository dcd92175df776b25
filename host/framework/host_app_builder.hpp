#pragma once
// Configures the application before it is built: components, shared states, the command
// dispatcher and the setup step.

#include <memory>
#include <variant>

#include "framework/app_core.hpp"
#include "framework/host_app.hpp"
#include "framework/host_error.hpp"

namespace quillmere::framework {

class HostAppBuilder {
 public:
  HostAppBuilder();

  HostAppBuilder& add_component(std::unique_ptr<Component> component);
  template <class T>
  HostAppBuilder& share_state(std::shared_ptr<T> state) {
    core_->states.add(std::move(state));
    return *this;
  }
  HostAppBuilder& set_command_dispatcher(CommandDispatcher dispatcher);
  HostAppBuilder& set_setup_step(SetupStep step);

  // Initialises GTK; fails without a display. Creates no window: the event loop does.
  std::variant<HostApp, HostError> build_app(AppContext context);

 private:
  std::shared_ptr<AppCore> core_;
};

}  // namespace quillmere::framework
