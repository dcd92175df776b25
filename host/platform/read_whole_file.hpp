#pragma once
// Reading a file's bytes in one piece.

#include <string>

#include "util/result.hpp"

namespace quillmere::platform {

// All bytes of the file, read until end of file; fails with the system error text.
Result<std::string> read_whole_file(const std::string& path);

}  // namespace quillmere::platform
