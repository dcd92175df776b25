#include "platform/atomic_replace.hpp"

#include <cerrno>
#include <cstdio>

#include "platform/file_sync.hpp"
#include "platform/path_argument.hpp"
#include "platform/system_error_text.hpp"

namespace quillmere::platform {

Result<void> replace_file_atomically(const std::string& source, const std::string& destination,
                                     const std::string& folder) {
  // A path that is_valid_path_argument refuses fails with the EINVAL text before anything is
  // moved.
  if (!is_valid_path_argument(source) || !is_valid_path_argument(destination)) {
    return fail(system_error_text(EINVAL));
  }
  if (std::rename(source.c_str(), destination.c_str()) != 0) return fail(last_system_error_text());
  (void)sync_folder(folder);
  return {};
}

}  // namespace quillmere::platform
