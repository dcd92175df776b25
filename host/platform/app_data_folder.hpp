#pragma once

#include <string>

namespace quillmere::platform {

// The user's local application-data folder: $LOCALAPPDATA, else $XDG_DATA_HOME, else
// ~/.local/share, else the temporary folder.
std::string local_app_data_folder();

// The system's temporary folder.
std::string temporary_folder();

}  // namespace quillmere::platform
