#pragma once
// Panics are caught where control returns to the GTK main loop or a thread ends; none crosses them.

#include <functional>

namespace quillmere::framework {

// Exit code of a process ended by a panic.
inline constexpr int panic_exit_code = 101;

// Runs a main-loop callback; a panic that leaves it ends the process with the panic exit code
// (the panic hook has already recorded it).
void run_at_main_loop_edge(const std::function<void()>& callback);

// Runs a thread's body; a panic ends that thread only.
void run_at_thread_edge(const std::function<void()>& body);

// Ends the process at once, without running exit handlers: threads may still be working.
[[noreturn]] void end_process(int exit_code);

}  // namespace quillmere::framework
