#include "platform/file_permissions.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/path_argument.hpp"
#include "platform/system_error_text.hpp"

namespace quillmere::platform {
namespace {

constexpr std::string_view ACCESS_ACL = "system.posix_acl_access";

bool is_kept_attribute(std::string_view name) { return name == ACCESS_ACL || name.starts_with("user."); }

// Both calls are asked for the size first and tried again while the attributes grow in between.
std::optional<std::string> attribute_names(const std::string& path) {
  for (;;) {
    const ssize_t size = listxattr(path.c_str(), nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? std::optional<std::string>("") : std::nullopt;
    std::string names(static_cast<std::size_t>(size), '\0');
    const ssize_t filled = listxattr(path.c_str(), names.data(), names.size());
    if (filled >= 0) return names.substr(0, static_cast<std::size_t>(filled));
    if (errno != ERANGE) return std::nullopt;
  }
}

std::optional<std::string> attribute_value(const std::string& path, const std::string& name) {
  for (;;) {
    const ssize_t size = getxattr(path.c_str(), name.c_str(), nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t filled = getxattr(path.c_str(), name.c_str(), value.data(), value.size());
    if (filled >= 0) return value.substr(0, static_cast<std::size_t>(filled));
    if (errno != ERANGE) return std::nullopt;
  }
}

}  // namespace

std::optional<int> write_refusal(const std::string& path) {
  if (!is_valid_path_argument(path)) return EINVAL;
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  return std::nullopt;
}

std::optional<std::vector<ExtendedAttribute>> kept_extended_attributes(const std::string& path) {
  if (!is_valid_path_argument(path)) return std::nullopt;
  const std::optional<std::string> names = attribute_names(path);
  if (!names) return std::nullopt;
  std::vector<ExtendedAttribute> kept;
  for (std::size_t at = 0; at < names->size();) {
    const std::size_t end = names->find('\0', at);
    std::string name = names->substr(at, end - at);
    at = end == std::string::npos ? names->size() : end + 1;
    if (!is_kept_attribute(name)) continue;
    std::optional<std::string> value = attribute_value(path, name);
    if (!value) {
      if (errno == ENODATA) continue;  // removed since it was listed
      return std::nullopt;
    }
    kept.push_back({std::move(name), std::move(*value)});
  }
  return kept;
}

Result<bool> take_attributes(int file_descriptor, const FileStatus& status,
                             const std::vector<ExtendedAttribute>& attributes) {
  // Root may give the file away; a member of the group may give it the group.
  if (fchown(file_descriptor, status.owner, status.group) != 0) (void)fchown(file_descriptor, -1, status.group);
  // An ACL the new file took from its folder's default ACL is not the one the old file had.
  bool all_taken = true;
  const bool keeps_acl = std::any_of(attributes.begin(), attributes.end(),
                                     [](const ExtendedAttribute& attribute) { return attribute.name == ACCESS_ACL; });
  if (!keeps_acl && fremovexattr(file_descriptor, ACCESS_ACL.data()) != 0 && errno != ENODATA && errno != ENOTSUP)
    all_taken = false;
  // After the owner: a change of owner clears the set-user-ID and set-group-ID bits.
  if (fchmod(file_descriptor, status.permission_bits) != 0) return fail(last_system_error_text());
  for (const ExtendedAttribute& attribute : attributes) {
    if (fsetxattr(file_descriptor, attribute.name.c_str(), attribute.value.data(), attribute.value.size(), 0) != 0)
      all_taken = false;
  }
  struct stat now {};
  if (fstat(file_descriptor, &now) != 0) return false;
  return all_taken && now.st_uid == status.owner && now.st_gid == status.group &&
         (now.st_mode & 07777) == status.permission_bits;
}

}  // namespace quillmere::platform
