#include "platform/current_directory.hpp"

#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "platform/system_error_text.hpp"

namespace quillmere::platform {

Result<std::string> current_directory() {
  // getcwd with a null buffer and a size of 0 allocates a buffer of the needed size, a glibc
  // extension; free releases it.
  std::unique_ptr<char, decltype(&std::free)> folder(getcwd(nullptr, 0), &std::free);
  if (!folder) return fail(last_system_error_text());
  return std::string(folder.get());
}

}  // namespace quillmere::platform
