#pragma once

#include <string>

namespace quillmere::platform {

// The web engine's helper process that every web view needs.
std::string web_process_helper_path();

// True when the helper exists as a file we may execute.
bool is_web_runtime_installed(const std::string& helper_path);

}  // namespace quillmere::platform
