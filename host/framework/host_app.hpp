#pragma once

#include <memory>

#include "framework/app_core.hpp"

namespace quillmere::framework {

class HostApp {
 public:
  explicit HostApp(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}

  // Creates the configured window, calls the setup step, then runs the loop on this thread.
  // The process ends inside the loop when the last window is gone.
  [[noreturn]] void run_event_loop();

 private:
  std::shared_ptr<AppCore> core_;
};

}  // namespace quillmere::framework
