#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "render/markdown/block_tree.hpp"

namespace quillmere::markdown {

// Line scanners for block starts. Each gets the line (without its line ending) and the position
// of its first non-space character.

// "#" to "######" followed by a space, a tab or the end: the level, or 0.
int atx_heading_level(std::string_view line, std::size_t pos);
// The heading text of an ATX heading line, without the opening and closing sequences.
std::string_view atx_heading_text(std::string_view line, std::size_t pos, int level);
// On failure `failed_at` receives the position of the character that broke the pattern.
bool is_thematic_break(std::string_view line, std::size_t pos, std::size_t& failed_at);
// A run of at least three backticks or tildes; the fence length, or 0. A backtick fence's info
// string holds no backtick.
int code_fence_length(std::string_view line, std::size_t pos);
// A closing fence for an open fence of `fence_char` and `length`.
bool is_closing_fence(std::string_view line, std::size_t pos, char fence_char, int length);
// "=" underline gives 1, "-" underline 2, otherwise 0.
int setext_underline_level(std::string_view line, std::size_t pos);

struct ListMarker {
  bool ordered = false;
  char marker = 0;
  std::uint32_t start_number = 0;
  std::size_t length = 0;  // bytes of the marker
};
// A bullet or ordered list marker followed by white space or the end of the line.
bool scan_list_marker(std::string_view line, std::size_t pos, bool interrupts_paragraph, ListMarker& result);

// The alignments of a table delimiter row ("| :-- | :-: | --: |"), or false.
bool scan_table_delimiter_row(std::string_view line, std::size_t pos, std::vector<Alignment>& alignments);
bool has_unescaped_pipe(std::string_view text);
// Splits a table row into cell texts (trimmed, pipes escaped with a backslash kept as written).
void split_table_row(std::string_view row, std::vector<std::string_view>& cells);

// "[ ]", "[x]" or "[X]" and a space or tab after up to three spaces from `pos`: the position of
// the box's character, or no_match.
std::size_t scan_task_marker(std::string_view line, std::size_t pos);

// "[^label]:" at `pos`, the label holding no "[": the position after the colon, with the label's range in `label`.
std::size_t scan_footnote_definition_start(std::string_view line, std::size_t pos, std::size_t& label_begin,
                                           std::size_t& label_end);

}  // namespace quillmere::markdown
