#include "platform/app_data_folder.hpp"

#include <glib.h>

#include <cstdlib>

namespace quillmere::platform {

// The variables are tried in order, and XDG_DATA_HOME and HOME are skipped when empty; example:
// with only HOME=/home/u set, the result is "/home/u/.local/share".
std::string local_app_data_folder() {
  if (const char* local = std::getenv("LOCALAPPDATA")) return local;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return data;
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share";
  return temporary_folder();
}

std::string temporary_folder() { return g_get_tmp_dir(); }

}  // namespace quillmere::platform
