/*
 * Flushes a file or a folder to disk with fsync(2), holding a folder open only for the sync.
 */
#include "platform/file_sync.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_descriptor.hpp"
#include "platform/path_argument.hpp"
#include "platform/system_error_text.hpp"

namespace quillmere::platform {

Result<void> sync_file(int file_descriptor) {
  if (fsync(file_descriptor) != 0) return fail(last_system_error_text());
  return {};
}

Result<void> sync_folder(const std::string& folder) {
  if (!is_valid_path_argument(folder)) return fail(system_error_text(EINVAL));
  // O_DIRECTORY fails a path that is not a folder; the descriptor closes when the function
  // returns.
  const FileDescriptor descriptor(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!descriptor.is_open()) return fail(last_system_error_text());
  return sync_file(descriptor.get());
}

}  // namespace quillmere::platform
