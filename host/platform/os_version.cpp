/*
 * Reads the kernel release with uname(2) and parses its leading decimal number, so "6.8.0" gives
 * 6.
 */
#include "platform/os_version.hpp"

#include <sys/utsname.h>

#include <cstdlib>

namespace quillmere::platform {

std::optional<unsigned> kernel_major_version() {
  utsname name{};
  if (uname(&name) != 0) return std::nullopt;
  char* end = nullptr;
  const unsigned long major = std::strtoul(name.release, &end, 10);
  // No digits at the start means no version.
  if (end == name.release) return std::nullopt;
  return static_cast<unsigned>(major);
}

}  // namespace quillmere::platform
