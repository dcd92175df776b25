/*
 * Reads the /proc/self/exe link and keeps its text up to the last slash.
 */
#include "platform/executable_folder.hpp"

#include <limits.h>
#include <unistd.h>

namespace quillmere::platform {

std::string executable_folder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  // A result that fills the whole buffer may have been cut short, so it counts as unknown.
  if (length <= 0 || length == static_cast<ssize_t>(sizeof path)) return "";
  const std::string executable(path, static_cast<std::size_t>(length));
  return executable.substr(0, executable.rfind('/'));
}

}  // namespace quillmere::platform
