/*
 * Holds what one running application shares: its compiled-in context, shared states, command
 * dispatcher, setup step, framework components and open main windows keyed by label. Bridge
 * routing keeps only a weak pointer to it and refuses a call once it is gone.
 */
#pragma once
// The running application's state, shared by HostApp and every HostAppHandle.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/app_context.hpp"
#include "framework/command_call.hpp"
#include "framework/component.hpp"
#include "framework/shared_states.hpp"

namespace quillmere::framework {

class MainWindow;

using CommandDispatcher = std::function<bool(CommandCall)>;
using SetupStep = std::function<void(const HostAppHandle&)>;

struct AppCore {
  AppContext context;
  SharedStates states;
  CommandDispatcher dispatcher;
  SetupStep setup_step;
  std::vector<std::unique_ptr<Component>> components;
  std::map<std::string, std::unique_ptr<MainWindow>> windows;  // main thread only
  std::vector<std::string> arguments;
  bool automation = false;
};

}  // namespace quillmere::framework
