#pragma once

#include <string_view>

#include "render/markdown/block_tree.hpp"
#include "render/markdown/inline_tree.hpp"

namespace quillmere::markdown {

// Parses the inline content of one leaf block into `tree` (cleared first). Emphasis is resolved
// with a delimiter stack and links with a bracket stack, as in the CommonMark appendix.
void parse_inlines(const Document& document, std::string_view text, InlineTree& tree);

}  // namespace quillmere::markdown
