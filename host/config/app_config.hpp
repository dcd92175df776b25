#pragma once
// The compiled-in application configuration.

#include "framework/app_context.hpp"
#include "framework/embedded_files.hpp"

namespace quillmere {

const framework::EmbeddedFileTable& page_files();

// Always the same value, from constants alone.
framework::AppContext build_app_context();

}  // namespace quillmere
