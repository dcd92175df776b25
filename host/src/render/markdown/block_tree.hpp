#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillmere::markdown {

enum class BlockKind : std::uint8_t {
  document,
  block_quote,
  list,
  item,
  footnote_definition,
  paragraph,
  heading,
  thematic_break,
  code_block,
  html_block,
  table,
  table_row,
};

enum class Alignment : std::uint8_t { none, left, center, right };

constexpr std::int32_t no_block = -1;

// A text range in Document::text.
struct Span {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  bool empty() const { return begin == end; }
};

// One node of the block tree. Leaves keep their text as a span of Document::text, to which the
// parser appends each line with container prefixes removed, so no block owns a buffer.
struct Block {
  BlockKind kind = BlockKind::document;
  bool open = true;
  std::int32_t parent = no_block;
  std::int32_t first_child = no_block;
  std::int32_t last_child = no_block;
  std::int32_t next = no_block;
  std::int32_t previous = no_block;
  std::uint32_t start_line = 0;
  std::uint32_t end_line = 0;  // the last line with content, for telling tight lists from loose
  Span content;
  // list and item
  bool ordered = false;
  bool tight = true;
  char marker = 0;  // bullet character, or '.' / ')' for ordered lists
  std::uint32_t start_number = 0;
  int marker_offset = 0;
  int padding = 0;
  // heading
  int level = 0;
  // code block
  bool fenced = false;
  char fence_char = 0;
  int fence_length = 0;
  int fence_offset = 0;
  Span info;
  // html block
  int html_type = 0;
  // footnote definition: the label; table: its alignments in Document::alignments
  Span label;
  std::uint32_t column_count = 0;
  std::uint32_t first_alignment = 0;
};

struct LinkTarget {
  std::string destination;
  std::string title;
};

struct Document {
  std::string text;  // every leaf's content, appended line by line
  std::vector<Block> blocks;  // blocks[0] is the document
  std::vector<Alignment> alignments;
  std::unordered_map<std::string, LinkTarget> references;  // by normalized label

  std::string_view view(Span span) const { return std::string_view(text).substr(span.begin, span.end - span.begin); }
};

}  // namespace quillmere::markdown
