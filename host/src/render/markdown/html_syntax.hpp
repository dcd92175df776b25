#pragma once

#include <cstddef>
#include <string_view>

namespace quillmere::markdown {

// Scanners for raw HTML; each returns the position just past the construct or no_match.
// `pos` is at the '<'.
std::size_t scan_open_tag(std::string_view text, std::size_t pos);
std::size_t scan_closing_tag(std::string_view text, std::size_t pos);

// The HTML block kind (1 to 7) that a line starting at `pos` opens, or 0.
int html_block_start(std::string_view line, std::size_t pos, bool interrupts_paragraph);
// Whether a line ends an HTML block of kind 1 to 5.
bool ends_html_block(std::string_view line, int kind);

}  // namespace quillmere::markdown
