#pragma once
// Compact JSON text for replies: no spaces, no line breaks, always valid UTF-8.

#include <string>
#include <string_view>
#include <vector>

namespace quillmere::json {

// Appends the text as a JSON string: quotation mark, backslash and control characters escaped,
// valid UTF-8 kept as it is and each ill-formed sequence written as U+FFFD, so that a file name or
// argument in another encoding never makes the whole reply unreadable.
void append_string(std::string& out, std::string_view text);

std::string string_value(std::string_view text);
std::string string_list(const std::vector<std::string>& texts);

}  // namespace quillmere::json
