#pragma once

#include <string>
#include <string_view>

namespace quillmere::markdown {

// Text and attribute values: only & < > " are replaced.
void append_escaped_text(std::string& out, std::string_view text);
// Link and image destinations: & and ' as character references; space, quotes, angle brackets,
// square brackets, backslash, backtick, braces, vertical bar, controls and non-ASCII bytes as %XX.
void append_escaped_href(std::string& out, std::string_view href);

}  // namespace quillmere::markdown
