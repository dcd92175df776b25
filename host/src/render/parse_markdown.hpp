#pragma once
// The host's one Markdown renderer.

#include <string>
#include <string_view>

namespace quillmere::render {

// Warns about suspicious content, writes the Markdown as an HTML fragment and colours the code
// blocks that hold no line break. Never fails; the empty text gives the empty HTML.
std::string parse_markdown(std::string_view markdown_content);

}  // namespace quillmere::render
