#pragma once

#include <string>

namespace quillmere::framework {

// A failure of the framework itself, with a text fit to show.
struct HostError {
  std::string display_text;
};

}  // namespace quillmere::framework
