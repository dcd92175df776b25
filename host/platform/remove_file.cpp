/*
 * Provides clean-up helpers. remove_unlocked_file opens the entry through a folder descriptor and
 * checks its type, owner and lock. It unlinks the name only if the name still leads to that same
 * file.
 */
#include "platform/remove_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string_view>

#include "platform/file_descriptor.hpp"
#include "platform/path_argument.hpp"
#include "platform/system_error_text.hpp"

namespace quillmere::platform {
namespace {

struct FolderClose {
  void operator()(DIR* folder) const { closedir(folder); }
};

// The same device-and-inode test as for FileStatus, applied to raw stat results.
bool is_same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

void remove_file(const std::string& path) {
  if (is_valid_path_argument(path)) unlink(path.c_str());
}

Result<std::vector<std::string>> folder_entry_names(const std::string& folder) {
  if (!is_valid_path_argument(folder)) return fail(system_error_text(EINVAL));
  const std::unique_ptr<DIR, FolderClose> listing(opendir(folder.c_str()));
  if (!listing) return fail(last_system_error_text());
  std::vector<std::string> names;
  while (const dirent* entry = readdir(listing.get())) {
    const std::string_view name = entry->d_name;
    // Skipping "." and ".." leaves only the folder's own entries, so an empty folder gives an
    // empty list.
    if (name != "." && name != "..") names.emplace_back(name);
  }
  return names;
}

bool remove_unlocked_file(const std::string& folder, const std::string& name) {
  if (!is_valid_path_argument(folder) || !is_valid_path_argument(name)) return false;
  // O_PATH gives a handle for lookups without needing read permission on the folder.
  const FileDescriptor parent(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!parent.is_open()) return false;
  // Non-blocking and without following a link: a pipe or a link under that name is not ours.
  const FileDescriptor file(openat(parent.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.is_open()) return false;
  struct stat opened {};
  // Only a regular file owned by the effective user qualifies.
  if (fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != geteuid()) return false;
  // LOCK_NB fails at once on a held lock instead of waiting, which leaves the file in place.
  if (flock(file.get(), LOCK_EX | LOCK_NB) != 0) return false;
  // The name must still be the file that was checked and locked.
  struct stat named {};
  // If the name was swapped after the open, the device or inode differs and nothing is removed.
  if (fstatat(parent.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !is_same_file(opened, named)) return false;
  return unlinkat(parent.get(), name.c_str(), 0) == 0;
}

}  // namespace quillmere::platform
