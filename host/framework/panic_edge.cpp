/*
 * Catches only Panic; any other exception passes through both wrappers.
 */
#include "framework/panic_edge.hpp"

#include <unistd.h>

#include <cstdio>

#include "util/panic.hpp"

namespace quillmere::framework {

void run_at_main_loop_edge(const std::function<void()>& callback) {
  try {
    callback();
  } catch (const Panic&) {
    end_process(panic_exit_code);
  }
}

void run_at_thread_edge(const std::function<void()>& body) {
  try {
    body();
  } catch (const Panic&) {
  }
}

void end_process(int exit_code) {
  // _exit does not flush stdio buffers, so pending output is flushed first.
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(exit_code);
}

}  // namespace quillmere::framework
