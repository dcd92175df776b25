#include "platform/system_error_text.hpp"

#include <cerrno>
#include <cstring>

namespace quillmere::platform {

std::string system_error_text(int error_number) {
  // strerror_r (GNU form) is the thread-safe variant; it may return a static text instead of buf.
  char buffer[256];
  const char* text = strerror_r(error_number, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(error_number) + ")";
}

std::string last_system_error_text() { return system_error_text(errno); }

}  // namespace quillmere::platform
