#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmere::markdown {

constexpr std::size_t no_match = std::string_view::npos;

inline bool is_ascii_punctuation(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}
inline bool is_space_or_tab(char c) { return c == ' ' || c == '\t'; }
inline bool is_line_end(char c) { return c == '\n' || c == '\r'; }
inline bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Each scanner takes the text and a start position and returns the position just past the
// construct, or no_match.

// A link destination: "<...>" on one line, or a run without spaces and with balanced parentheses.
// `inner_begin`/`inner_end` receive the destination without its angle brackets.
std::size_t scan_link_destination(std::string_view text, std::size_t pos, std::size_t& inner_begin,
                                  std::size_t& inner_end);
// A link title in double quotes, single quotes or parentheses, which holds no blank line.
std::size_t scan_link_title(std::string_view text, std::size_t pos);
// A link label "[...]": at most 999 characters, no unescaped bracket, not only white space.
std::size_t scan_link_label(std::string_view text, std::size_t pos);
// What may follow "[^" as a footnote's label: no "[" and not only white space. "[^]" and "[^ ]"
// are no footnotes, so they stay ordinary link labels.
bool is_footnote_label(std::string_view label);
// Spaces, tabs and at most one line ending.
std::size_t skip_spaces_and_one_line_end(std::string_view text, std::size_t pos);

// An entity or numeric character reference at text[pos] == '&': appends its UTF-8 text and
// returns its length, or returns 0 and appends nothing.
std::size_t decode_character_reference(std::string_view text, std::size_t pos, std::string& out);
// Appends the text with backslash escapes and character references resolved.
void append_unescaped(std::string& out, std::string_view text);
// Appends the label's matching key: case folded, inner white space runs collapsed to one space.
void append_normalized_label(std::string& out, std::string_view label);

}  // namespace quillmere::markdown
