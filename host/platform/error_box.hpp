#pragma once

#include <string>

namespace quillmere::platform {

// A modal error box with one OK button; returns when the user has closed it. Without a display
// the text goes to standard error instead.
void show_error_box(const std::string& caption, const std::string& text);

}  // namespace quillmere::platform
