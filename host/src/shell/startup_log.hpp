#pragma once
// The start-up log: the host's only diagnostics that outlive the process.

#include <string>

#include "util/panic.hpp"

namespace quillmere::shell {

// Base folder ($LOCALAPPDATA when present, used unchanged even when empty; else the user's data
// folder; else the temporary folder) + "/Quillmere/logs/startup.log".
std::string startup_log_path();

// Appends "[seconds] message\n"; every failure is silent.
void log_startup(const std::string& message);

// The process-wide panic handler: writes the panic to the log, nothing else.
void startup_panic_hook(const Panic& panic);

// Logs the message, then shows it in the fatal box and waits until the user closes it.
void show_fatal_startup_error(const std::string& message);

// The fatal box's text: the message, then where to look for the log.
std::string fatal_box_text(const std::string& message);

}  // namespace quillmere::shell
