#pragma once

#include <string_view>

#include "render/markdown/block_tree.hpp"

namespace quillmere::markdown {

// First pass: the block structure of the whole text, with link reference definitions collected.
// Inline content stays unparsed in the leaves' spans.
Document parse_blocks(std::string_view markdown);

}  // namespace quillmere::markdown
