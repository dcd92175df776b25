#pragma once

#include <string>

namespace quillmere::platform {

// The folder of the running executable (links resolved), or empty when the system cannot tell.
std::string executable_folder();

}  // namespace quillmere::platform
