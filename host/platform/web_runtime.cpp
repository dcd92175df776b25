/*
 * Takes the helper path fixed at build time and checks that it names a regular file (after stat
 * follows any link) that this process may execute.
 */
#include "platform/web_runtime.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace quillmere::platform {

std::string web_process_helper_path() { return QUILLMERE_WEB_PROCESS_HELPER; }

bool is_web_runtime_installed(const std::string& helper_path) {
  struct stat status {};
  return stat(helper_path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(helper_path.c_str(), X_OK) == 0;
}

}  // namespace quillmere::platform
