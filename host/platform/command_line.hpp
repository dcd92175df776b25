#pragma once

#include <string>
#include <vector>

namespace quillmere::platform {

// The process's arguments as the system split them, the program first.
std::vector<std::string> command_line_arguments();

}  // namespace quillmere::platform
