/*
 * Panics are reported to the installed hook, kept in a static guarded by hook_mutex, then thrown
 * as a Panic.
 */
#include "util/panic.hpp"

#include <mutex>

namespace quillmere {
namespace {

std::mutex hook_mutex;
PanicHook& installed_hook() {
  static PanicHook hook;
  return hook;
}

}  // namespace

std::string Panic::describe() const {
  std::string text = std::string(location.file_name()) + ":" + std::to_string(location.line()) + ":" +
                     std::to_string(location.column());
  if (!message.empty()) text += "\n" + message;
  return text;
}

void set_panic_hook(PanicHook hook) {
  std::lock_guard lock(hook_mutex);
  installed_hook() = std::move(hook);
}

void panic(std::string message, std::source_location location) {
  Panic raised{std::move(message), location};
  // The hook is copied under the lock and called after the lock is released, so a hook that calls
  // set_panic_hook does not deadlock on the non-recursive mutex.
  PanicHook hook;
  {
    std::lock_guard lock(hook_mutex);
    hook = installed_hook();
  }
  if (hook) hook(raised);
  throw raised;
}

}  // namespace quillmere
