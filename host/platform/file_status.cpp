/*
 * Turns stat(2) or fstat(2) results into a FileStatus through one shared conversion, and fails
 * with the system error text.
 */
#include "platform/file_status.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "platform/path_argument.hpp"
#include "platform/system_error_text.hpp"

namespace quillmere::platform {
namespace {

FileStatus status_of(const struct stat& info) {
  // Only the low twelve mode bits are kept, so the file-type bits never reach permission_bits:
  // 0100644 gives 0644.
  return FileStatus{
      .is_regular_file = S_ISREG(info.st_mode),
      .size = static_cast<std::uint64_t>(info.st_size),
      .permission_bits = static_cast<mode_t>(info.st_mode & 07777),
      .owner = info.st_uid,
      .group = info.st_gid,
      .device = info.st_dev,
      .inode = info.st_ino,
      .link_count = info.st_nlink,
  };
}

}  // namespace

Result<FileStatus> file_status(const std::string& path) {
  // A path with a NUL byte inside is refused before stat could read a shorter path.
  if (!is_valid_path_argument(path)) return fail(system_error_text(EINVAL));
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return fail(last_system_error_text());
  return status_of(info);
}

Result<FileStatus> file_status(int file_descriptor) {
  struct stat info {};
  if (fstat(file_descriptor, &info) != 0) return fail(last_system_error_text());
  return status_of(info);
}

}  // namespace quillmere::platform
