#pragma once
// What the file system reports about a path, links followed.

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "util/result.hpp"

namespace quillmere::platform {

struct FileStatus {
  bool is_regular_file = false;
  std::uint64_t size = 0;
  mode_t permission_bits = 0;  // the low twelve mode bits: rwx for owner, group, others, plus suid/sgid/sticky
  uid_t owner = 0;
  gid_t group = 0;
  // Which file this is: the same pair means the same file, whatever names lead to it.
  dev_t device = 0;
  ino_t inode = 0;
  nlink_t link_count = 0;
};

inline bool is_same_file(const FileStatus& a, const FileStatus& b) { return a.device == b.device && a.inode == b.inode; }

// stat(2); fails with the system error text.
Result<FileStatus> file_status(const std::string& path);

// fstat(2) of an open file, which stays the same file whatever happens to its name.
Result<FileStatus> file_status(int file_descriptor);

}  // namespace quillmere::platform
