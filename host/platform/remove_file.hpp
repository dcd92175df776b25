#pragma once
// Deleting a file whose removal is only a clean-up.

#include <string>

namespace quillmere::platform {

// unlink(2); errors are ignored because the caller reports the failure that led here instead.
void remove_file(const std::string& path);

}  // namespace quillmere::platform
