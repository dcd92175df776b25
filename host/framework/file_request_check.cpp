/*
 * Classifies a file URL from metadata alone: a URL with no local path counts as other, a failed
 * status lookup as missing, and only a regular file as loadable.
 */
#include "framework/file_request_check.hpp"

#include "platform/file_status.hpp"
#include "util/file_url.hpp"

namespace quillmere::framework {

FileUrlTarget file_url_target(std::string_view url) {
  const auto path = local_path_of_file_url(url);
  if (!path) return FileUrlTarget::other;
  const auto status = platform::file_status(*path);
  if (!status) return FileUrlTarget::missing;
  return status.value().is_regular_file ? FileUrlTarget::regular_file : FileUrlTarget::other;
}

}  // namespace quillmere::framework
