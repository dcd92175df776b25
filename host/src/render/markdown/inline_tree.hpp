#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::markdown {

enum class InlineKind : std::uint8_t {
  root,
  text,
  soft_break,
  hard_break,
  code,
  html,
  emphasis,
  strong,
  strikethrough,
  link,
  image,
  footnote_reference,
};

constexpr std::int32_t no_inline = -1;

// A range of text: in the leaf's source, or in InlineTree::scratch for text the parser rewrote
// (character references, code spans across lines, link destinations and titles).
struct TextRange {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  bool in_scratch = false;
};

struct Inline {
  InlineKind kind = InlineKind::text;
  std::int32_t parent = no_inline;
  std::int32_t first_child = no_inline;
  std::int32_t last_child = no_inline;
  std::int32_t next = no_inline;
  std::int32_t previous = no_inline;
  TextRange text;         // text, code, html; the label of a footnote reference
  TextRange destination;  // link, image
  TextRange title;        // link, image
};

// The inlines of one leaf block; nodes[0] is the root. Reused from leaf to leaf.
struct InlineTree {
  std::string_view source;
  std::string scratch;
  std::vector<Inline> nodes;

  std::string_view view(TextRange range) const {
    const std::string_view base = range.in_scratch ? std::string_view(scratch) : source;
    return base.substr(range.begin, range.end - range.begin);
  }
};

}  // namespace quillmere::markdown
