#pragma once

#include <string>

#include "render/markdown/block_tree.hpp"

namespace quillmere::markdown {

// Second pass: walks the block tree, parses each leaf's inlines and appends the HTML to `out`.
void write_html(const Document& document, std::string& out);

}  // namespace quillmere::markdown
