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
  task_marker,  // "[ ]" or "[x]" opening a list item: the item's first child
  // A paragraph of link reference definitions only, kept in a list item (and written as nothing)
  // because it still counts as a block when telling a tight list from a loose one.
  reference_definitions,
};

enum class Alignment : std::uint8_t { none, left, center, right };

constexpr std::int32_t no_block = -1;

// A text range in one address space: offsets below Document::input.size() are in the input,
// later ones in Document::text. Leaves point straight into the input wherever their lines stand
// there unchanged, so only lines that lose a container prefix or a tab are copied.
struct Span {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  bool empty() const { return begin == end; }
};

// One node of the block tree, kept small since a document has about one per 80 bytes of text.
// Fields that only some kinds use are shared between kinds, as their comments say.
struct Block {
  BlockKind kind = BlockKind::document;
  bool open = true;
  bool ordered = false;  // list
  bool tight = true;     // list
  // list: the bullet character, or '.' / ')'; fenced code block: the fence character;
  // task marker: the character in its box
  char marker = 0;
  std::uint8_t level = 0;  // heading: 1 to 6; html block: which of the seven start conditions opened it
  // item: the columns before its marker and from the marker to its content;
  // fenced code block: the fence's indentation in marker_offset
  std::uint8_t marker_offset = 0;
  std::uint8_t padding = 0;
  std::int32_t parent = no_block;
  std::int32_t first_child = no_block;
  std::int32_t last_child = no_block;
  std::int32_t next = no_block;
  std::int32_t previous = no_block;
  std::uint32_t start_line = 0;
  std::uint32_t end_line = 0;  // the last line with content, for telling tight lists from loose
  Span content;
  Span label;  // footnote definition: its label; code block: its info string
  // list: its start number; code block: its fence length, 0 when indented; table: its column count
  std::uint32_t number = 0;
  // table: its first column's alignment in Document::alignments
  std::uint32_t first_alignment = 0;
};

inline bool is_fenced(const Block& code_block) { return code_block.number != 0; }

struct LinkTarget {
  std::string destination;
  std::string title;
};

struct Document {
  std::string_view input;
  std::string text;  // leaf lines that could not stay in the input, and unescaped info strings
  std::vector<Block> blocks;  // blocks[0] is the document
  std::vector<Alignment> alignments;
  std::unordered_map<std::string, LinkTarget> references;  // by normalized label

  std::string_view view(Span span) const {
    if (span.begin < input.size()) return input.substr(span.begin, span.end - span.begin);
    return std::string_view(text).substr(span.begin - input.size(), span.end - span.begin);
  }
};

}  // namespace quillmere::markdown
