#include "platform/remove_file.hpp"

#include <unistd.h>

#include "platform/path_argument.hpp"

namespace quillmere::platform {

void remove_file(const std::string& path) {
  if (is_valid_path_argument(path)) unlink(path.c_str());
}

}  // namespace quillmere::platform
