#pragma once

#include <memory>
#include <string>

#include "render/markdown/block_tree.hpp"

namespace quillmere::markdown {

class BlockWriter;

// Second pass: walks the block tree, parses each leaf's inlines and appends the HTML to `out`,
// a run of top-level blocks at a time; footnote numbers carry over from run to run.
class HtmlWriter {
 public:
  explicit HtmlWriter(std::string& out);
  ~HtmlWriter();

  // The top-level blocks from `first` up to `stop` (not included; no_block for all that follow).
  void write(const Document& document, std::int32_t first, std::int32_t stop);

 private:
  std::unique_ptr<BlockWriter> writer_;
};

}  // namespace quillmere::markdown
