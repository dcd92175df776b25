/*
 * Loops because write(2) may accept only part of the buffer: each call drops the accepted prefix,
 * an interrupted call is retried, and an error or a zero-byte write fails.
 */
#include "platform/write_all.hpp"

#include <unistd.h>

#include <cerrno>

#include "platform/system_error_text.hpp"

namespace quillmere::platform {

Result<void> write_all(int file_descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(file_descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(last_system_error_text());
    }
    if (written == 0) return fail("failed to write whole buffer");
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace quillmere::platform
