#pragma once
// Creating a file that must not exist yet, so that no other writer can share it.

#include <sys/types.h>

#include <string>

#include "platform/file_descriptor.hpp"

namespace quillmere::platform {

struct ExclusiveCreation {
  FileDescriptor file;   // open for writing only, when the file was created
  int error_number = 0;  // otherwise why not: EEXIST when any entry of that name exists
};

// open(2) with O_CREAT | O_EXCL | O_NOFOLLOW and the given mode less the umask, so the file never
// has more permission bits than that, not even before its first byte. The new file is locked
// (flock, exclusive) for as long as the descriptor is open: remove_unlocked_file leaves it alone.
ExclusiveCreation create_file_exclusively(const std::string& path, mode_t mode);

}  // namespace quillmere::platform
