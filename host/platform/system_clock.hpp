#pragma once

#include <cstdint>

namespace quillmere::platform {

// Nanoseconds since 1970 by the system clock; 0 when the clock reads earlier.
std::uint64_t nanoseconds_since_1970();

}  // namespace quillmere::platform
