#include "platform/file_permissions.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/system_error_text.hpp"

namespace quillmere::platform {
namespace {

bool is_member_of_group(gid_t group) {
  if (group == getegid()) return true;
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int filled = getgroups(count, groups.data());
  for (int i = 0; i < filled; ++i) {
    if (groups[static_cast<std::size_t>(i)] == group) return true;
  }
  return false;
}

}  // namespace

bool permission_bits_allow_writing(const FileStatus& status) {
  // The class the kernel would pick: owner bits for the owner, else group, else others.
  if (status.owner == geteuid()) return (status.permission_bits & S_IWUSR) != 0;
  if (is_member_of_group(status.group)) return (status.permission_bits & S_IWGRP) != 0;
  return (status.permission_bits & S_IWOTH) != 0;
}

Result<void> set_permission_bits(int file_descriptor, mode_t permission_bits) {
  if (fchmod(file_descriptor, permission_bits) != 0) return fail(last_system_error_text());
  return {};
}

}  // namespace quillmere::platform
