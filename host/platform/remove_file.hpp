#pragma once
// Deleting files whose removal is only a clean-up.

#include <string>
#include <vector>

#include "util/result.hpp"

namespace quillmere::platform {

// unlink(2); errors are ignored because the caller reports the failure that led here instead.
void remove_file(const std::string& path);

// The names in a folder, without "." and ".."; fails with the system error text (a folder the
// user may write into but not list fails here).
Result<std::vector<std::string>> folder_entry_names(const std::string& folder);

// Deletes the entry `name` of folder when it is a regular file (not a link) of this user on
// which nobody holds a lock, that is, no file being written by create_file_exclusively's owner.
// Returns whether it was deleted; every failure just leaves the entry.
bool remove_unlocked_file(const std::string& folder, const std::string& name);

}  // namespace quillmere::platform
