#include "platform/exclusive_create.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "platform/path_argument.hpp"

namespace quillmere::platform {

ExclusiveCreation create_file_exclusively(const std::string& path, mode_t mode) {
  if (!is_valid_path_argument(path)) return ExclusiveCreation{.file = FileDescriptor(), .error_number = EINVAL};
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (descriptor < 0) return ExclusiveCreation{.file = FileDescriptor(), .error_number = errno};
  // Only a clean-up can hold it, for the moment of an unlink; waiting for it is waiting for nothing.
  while (flock(descriptor, LOCK_EX) != 0 && errno == EINTR) {
  }
  return ExclusiveCreation{.file = FileDescriptor(descriptor), .error_number = 0};
}

}  // namespace quillmere::platform
