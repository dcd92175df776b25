#include "platform/canonical_path.hpp"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/path_argument.hpp"
#include "platform/system_error_text.hpp"

namespace quillmere::platform {

Result<std::string> canonical_path(const std::string& path) {
  // A refused argument fails with the EINVAL text without calling realpath.
  if (!is_valid_path_argument(path)) return fail(system_error_text(EINVAL));
  // With a null buffer, realpath allocates the result with malloc, and the unique_ptr frees it on
  // every return path.
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return fail(last_system_error_text());
  return std::string(resolved.get());
}

}  // namespace quillmere::platform
