/*
 * Reads the wall clock as whole nanoseconds since 1970, and clamps any reading before 1970 to 0 so
 * the unsigned result never wraps.
 */
#include "platform/system_clock.hpp"

#include <chrono>

namespace quillmere::platform {

std::uint64_t nanoseconds_since_1970() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  return nanoseconds < 0 ? 0 : static_cast<std::uint64_t>(nanoseconds);
}

}  // namespace quillmere::platform
