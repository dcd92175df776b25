#pragma once
// What a saved file keeps of the one it replaces (owner, group, permission bits, access ACL and
// the user's extended attributes), and whether this process may write a file at all.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/file_status.hpp"
#include "util/result.hpp"

namespace quillmere::platform {

// The error number with which the file system refuses this process's user writing the file, or
// none when it allows it: faccessat(2) with AT_EACCESS, so ACLs, root and read-only mounts count
// as the kernel counts them.
std::optional<int> write_refusal(const std::string& path);

struct ExtendedAttribute {
  std::string name;
  std::string value;
};

// The file's access ACL ("system.posix_acl_access") and "user." attributes; an empty list on a
// file system without extended attributes. None when they cannot be read.
std::optional<std::vector<ExtendedAttribute>> kept_extended_attributes(const std::string& path);

// Gives the open file the owner, group and permission bits of `status` and the attributes, as
// far as the system lets this user (the group only when the user belongs to it, the owner only
// for root). True when the file took every one of them; fails only when the bits cannot be set,
// with the system error text.
Result<bool> take_attributes(int file_descriptor, const FileStatus& status,
                             const std::vector<ExtendedAttribute>& attributes);

}  // namespace quillmere::platform
