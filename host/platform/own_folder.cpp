/*
 * Creates a private folder for this user, then checks with lstat that the name is a folder this
 * user owns.
 */
#include "platform/own_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/path_argument.hpp"

namespace quillmere::platform {

bool make_own_folder(const std::string& path) {
  if (path.empty() || !is_valid_path_argument(path)) return false;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  std::error_code ignored;
  if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
  (void)mkdir(path.c_str(), 0700);
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid();
}

}  // namespace quillmere::platform
