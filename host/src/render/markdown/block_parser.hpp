#pragma once

#include <functional>
#include <string_view>

#include "render/markdown/block_tree.hpp"

namespace quillmere::markdown {

// Takes finished top-level blocks, from `first` up to `stop` (not included), before the parser
// drops them from the tree and reuses their room.
using FinishedBlocks = std::function<void(const Document& document, std::int32_t first, std::int32_t stop)>;

// First pass: the block structure of the whole text, with link reference definitions collected.
// Inline content stays unparsed in the leaves' spans. With `finished`, top-level blocks are handed
// over as they are finished, and the tree returned holds only those that were not; that is only
// right when no later line can change an earlier block (no link reference definitions).
Document parse_blocks(std::string_view markdown, const FinishedBlocks& finished = {});

}  // namespace quillmere::markdown
