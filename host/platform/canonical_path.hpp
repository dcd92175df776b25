#pragma once
// The canonical path of an existing file or folder: absolute, every link resolved.

#include <string>

#include "util/result.hpp"

namespace quillmere::platform {

// realpath(3); fails with the system error text when the path or a folder on the way is missing
// or cannot be searched.
Result<std::string> canonical_path(const std::string& path);

}  // namespace quillmere::platform
