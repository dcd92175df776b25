#pragma once

#include <string>
#include <string_view>

namespace quillmere::markdown {

// CommonMark with raw HTML, pipe tables, footnotes, strikethrough and task lists, written as an
// HTML fragment. Linear in the input; every text is valid input.
std::string render_html(std::string_view markdown);

}  // namespace quillmere::markdown
