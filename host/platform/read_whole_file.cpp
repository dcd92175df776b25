#include "platform/read_whole_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_descriptor.hpp"
#include "platform/path_argument.hpp"
#include "platform/system_error_text.hpp"

namespace quillmere::platform {

Result<std::string> read_whole_file(const std::string& path) {
  if (!is_valid_path_argument(path)) return fail(system_error_text(EINVAL));
  const FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.is_open()) return fail(last_system_error_text());
  struct stat info {};
  if (fstat(file.get(), &info) != 0) return fail(last_system_error_text());

  // Sized from the file's status, grown if the file grows while we read; one more byte of room
  // lets the common case see end of file without a second allocation.
  std::string bytes(static_cast<std::size_t>(info.st_size) + 1, '\0');
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t count = read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (count < 0) {
      if (errno == EINTR) continue;
      return fail(last_system_error_text());
    }
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace quillmere::platform
