#pragma once
// Opening a file by a path in which no component may be a link, so that a path checked once
// cannot be turned towards another file between the check and the open.

#include <string>

#include "platform/file_descriptor.hpp"
#include "util/result.hpp"

namespace quillmere::platform {

// openat2(2) with RESOLVE_NO_SYMLINKS and the given open flags (O_CLOEXEC is added); on a
// kernel without openat2 the walk below does the same. A link anywhere on the path fails the
// open, with the system error text.
Result<FileDescriptor> open_without_links(const std::string& path, int flags);

// The same by hand: each folder opened from the one before with O_NOFOLLOW, the last component
// too. ".." and "." are walked like names, as openat2 does.
Result<FileDescriptor> open_without_links_by_walk(const std::string& path, int flags);

}  // namespace quillmere::platform
