/*
 * Rewrites an existing file through its own descriptor, so it stays the same file and is not
 * replaced. The file is opened without following a link and without blocking, then checked against
 * the expected status. Its old bytes are read if it opened readable, and rewrite then seeks to the
 * start, writes, truncates and syncs. If that fails, the same sequence writes the old bytes back
 * and the first failure is returned.
 */
#include "platform/write_in_place.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/file_descriptor.hpp"
#include "platform/file_sync.hpp"
#include "platform/path_argument.hpp"
#include "platform/read_regular_file.hpp"
#include "platform/system_error_text.hpp"
#include "platform/write_all.hpp"

namespace quillmere::platform {
namespace {

// Without blocking: a pipe put in the file's place opens at once and is then refused.
FileDescriptor open_for_rewriting(const std::string& path, bool& readable) {
  constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int descriptor = open(path.c_str(), O_RDWR | flags);
  readable = descriptor >= 0;
  // A file this process may only write fails O_RDWR with EACCES; it is still rewritten, but
  // readable stays false, so there is no copy to roll back to.
  if (descriptor < 0 && errno == EACCES) descriptor = open(path.c_str(), O_WRONLY | flags);
  return FileDescriptor(descriptor);
}

Result<void> rewrite(int descriptor, std::string_view bytes) {
  if (lseek(descriptor, 0, SEEK_SET) != 0) return fail(last_system_error_text());
  if (Result<void> written = write_all(descriptor, bytes); !written) return written;
  if (ftruncate(descriptor, static_cast<off_t>(bytes.size())) != 0) return fail(last_system_error_text());
  return sync_file(descriptor);
}

}  // namespace

Result<void> write_in_place(const std::string& path, const FileStatus& expected, std::string_view bytes) {
  if (!is_valid_path_argument(path)) return fail(system_error_text(EINVAL));
  bool readable = false;
  const FileDescriptor file = open_for_rewriting(path, readable);
  if (!file.is_open()) return fail(last_system_error_text());
  Result<FileStatus> now = file_status(file.get());
  if (!now) return now.failure();
  // The status is taken from the open descriptor rather than the path, so a file swapped in under
  // the name after the open still fails here.
  if (!now.value().is_regular_file || !is_same_file(now.value(), expected)) return fail(system_error_text(ESTALE));

  std::optional<std::string> old_bytes;
  if (readable) {
    Result<std::string> read = read_regular_file(file.get(), now.value().size);
    if (read) old_bytes = std::move(read).value();
  }
  Result<void> rewritten = rewrite(file.get(), bytes);
  if (!rewritten && old_bytes) (void)rewrite(file.get(), *old_bytes);
  return rewritten;
}

}  // namespace quillmere::platform
