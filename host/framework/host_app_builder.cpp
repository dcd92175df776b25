/*
 * Collects components, dispatcher and setup step into one shared core; build_app then checks page
 * files, the file guard library as a regular file, and a display, in that order, before storing
 * the context and command line and returning a HostApp on that same core.
 */
#include "framework/host_app_builder.hpp"

#include <gtk/gtk.h>

#include "framework/main_window.hpp"
#include "framework/web_extensions.hpp"
#include "platform/command_line.hpp"
#include "platform/file_status.hpp"

namespace quillmere::framework {

HostAppBuilder::HostAppBuilder() : core_(std::make_shared<AppCore>()) {}

HostAppBuilder& HostAppBuilder::add_component(std::unique_ptr<Component> component) {
  core_->components.push_back(std::move(component));
  return *this;
}

HostAppBuilder& HostAppBuilder::set_command_dispatcher(CommandDispatcher dispatcher) {
  core_->dispatcher = std::move(dispatcher);
  return *this;
}

HostAppBuilder& HostAppBuilder::set_setup_step(SetupStep step) {
  core_->setup_step = std::move(step);
  return *this;
}

std::variant<HostApp, HostError> HostAppBuilder::build_app(AppContext context) {
  // Each failed check returns before the context is stored, so a failed build leaves the core
  // without one.
  if (!context.page_files) return HostError{"the application has no page files"};
  const std::string file_guard = file_guard_library_path();
  const auto guard_status = platform::file_status(file_guard);
  if (!guard_status || !guard_status.value().is_regular_file)
    return HostError{"the web process extension " + file_guard + " is missing"};
  if (!gtk_init_check(nullptr, nullptr)) return HostError{"cannot open the display"};
  core_->context = std::move(context);
  core_->arguments = platform::command_line_arguments();
  // WebKitWebDriver starts the browser with this argument; it allows the driver to control the view.
  for (const auto& argument : core_->arguments)
    if (argument == "--automation") core_->automation = true;
  return HostApp(core_);
}

}  // namespace quillmere::framework
