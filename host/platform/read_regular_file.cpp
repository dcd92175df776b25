#include "platform/read_regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/open_without_links.hpp"
#include "platform/system_error_text.hpp"

namespace quillmere::platform {

Result<FileDescriptor> open_for_reading(const std::string& path) {
  return open_without_links(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
}

Result<std::string> read_regular_file(int descriptor, std::uint64_t limit) {
  struct stat info {};
  if (fstat(descriptor, &info) != 0) return fail(last_system_error_text());
  if (!S_ISREG(info.st_mode)) return fail(system_error_text(S_ISDIR(info.st_mode) ? EISDIR : EINVAL));

  // Sized from the file's status, grown when the file holds more (a /proc file reports 0), but
  // never past limit + 1: one byte over the limit is all it takes to know the file is too large.
  const std::uint64_t most = limit + 1;
  std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(info.st_size) + 1, most)),
                    '\0');
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      if (filled == most) break;
      bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(std::max<std::uint64_t>(filled * 2, 4096), most)));
    }
    const ssize_t count = read(descriptor, bytes.data() + filled, bytes.size() - filled);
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

Result<std::string> read_regular_file(const std::string& path, std::uint64_t limit) {
  Result<FileDescriptor> file = open_for_reading(path);
  if (!file) return file.failure();
  return read_regular_file(file.value().get(), limit);
}

}  // namespace quillmere::platform
