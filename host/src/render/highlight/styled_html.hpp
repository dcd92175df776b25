#pragma once
// Highlighted code as HTML with inline styles: a pre element with the theme's background and one
// span per run of equal style.

#include <string>
#include <string_view>
#include <vector>

#include "render/highlight/theme.hpp"
#include "render/highlight/tokenizer.hpp"

namespace quillmere::highlight {

// "#rrggbb", or "#rrggbbaa" when the colour is not fully opaque.
std::string css_color(const Color& color);

// lines: the text's lines (without line feeds, each but the last followed by one in the same
// text) and their tokens.
std::string styled_html(const std::vector<std::string_view>& lines, const std::vector<std::vector<Token>>& tokens,
                        const Theme& theme);

}  // namespace quillmere::highlight
