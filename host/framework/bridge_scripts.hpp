#pragma once
// The framework's page scripts (bridge core, dialogs, URL launcher), compiled in.

#include <string>
#include <string_view>

#include "framework/embedded_files.hpp"

namespace quillmere {
const framework::EmbeddedFileTable& bridge_script_files();
}

namespace quillmere::framework {

// The script's text by its name ("/core.js"); a missing one is an unexpected state and panics.
std::string bridge_script(std::string_view name);

}  // namespace quillmere::framework
