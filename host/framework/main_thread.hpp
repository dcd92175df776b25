#pragma once
// Work handed to the thread that runs the GTK main loop.

#include <functional>
#include <future>

namespace quillmere::framework {

// Runs `work` on the main loop: at once when called there, otherwise as soon as the loop is free.
void run_on_main(std::function<void()> work);

// Runs `work` on the main loop and waits for its result.
template <class T>
T run_on_main_and_wait(std::function<T()> work) {
  std::promise<T> result;
  auto future = result.get_future();
  run_on_main([&] {
    try {
      if constexpr (std::is_void_v<T>) {
        work();
        result.set_value();
      } else {
        result.set_value(work());
      }
    } catch (...) {
      result.set_exception(std::current_exception());
    }
  });
  return future.get();
}

}  // namespace quillmere::framework
