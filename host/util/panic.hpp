#pragma once
// A panic is the host's reaction to an unexpected state: it unwinds the current thread and is
// reported to the process-wide panic hook, which writes it to the start-up log.

#include <functional>
#include <source_location>
#include <string>

namespace quillmere {

struct Panic {
  std::string message;
  std::source_location location;

  // "file:line:column", then the message on its own line when there is one.
  std::string describe() const;
};

using PanicHook = std::function<void(const Panic&)>;

// Installed once at start-up; called on the panicking thread before it unwinds.
void set_panic_hook(PanicHook hook);

[[noreturn]] void panic(std::string message,
                        std::source_location location = std::source_location::current());

}  // namespace quillmere
