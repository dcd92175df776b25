#pragma once
// The system calls take paths as C strings; a path text with a NUL byte inside would silently
// name a shorter path, so such a text is refused as an invalid argument (EINVAL) instead.

#include <string>

namespace quillmere::platform {

inline bool is_valid_path_argument(const std::string& path) { return path.find('\0') == std::string::npos; }

}  // namespace quillmere::platform
