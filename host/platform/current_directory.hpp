#pragma once
// The process's current folder.

#include <string>

#include "util/result.hpp"

namespace quillmere::platform {

// getcwd(3); fails with the system error text (for example when the folder has been removed).
Result<std::string> current_directory();

}  // namespace quillmere::platform
