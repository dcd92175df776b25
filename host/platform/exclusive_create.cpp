#include "platform/exclusive_create.hpp"

#include <fcntl.h>

#include <cerrno>

#include "platform/path_argument.hpp"

namespace quillmere::platform {

ExclusiveCreation create_file_exclusively(const std::string& path) {
  if (!is_valid_path_argument(path)) return ExclusiveCreation{.file = FileDescriptor(), .error_number = EINVAL};
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor < 0) return ExclusiveCreation{.file = FileDescriptor(), .error_number = errno};
  return ExclusiveCreation{.file = FileDescriptor(descriptor), .error_number = 0};
}

}  // namespace quillmere::platform
