#pragma once
// The few Unicode operations that path and file texts need.

#include <string>
#include <string_view>

namespace quillmere::documents {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF; NUL bytes are fine.
bool is_valid_utf8(std::string_view bytes);

// Full Unicode lower-case mapping of valid UTF-8.
std::string to_lower_case(std::string_view text);

}  // namespace quillmere::documents
