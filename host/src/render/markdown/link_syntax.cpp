/*
 * Scanners for the parts of link syntax, each taking a text and a start position and returning the
 * position just past what it read, or no_match. Alongside them are decoders that turn backslash
 * escapes and character references into plain text, and a normalizer that makes reference labels
 * comparable. None of them keeps state between calls.
 */
#include "render/markdown/link_syntax.hpp"

#include "render/markdown/entities.hpp"
#include "render/markdown/unicode_tables.hpp"

namespace quillmere::markdown {

namespace {

bool is_escapable_at(std::string_view text, std::size_t pos) {
  return pos + 1 < text.size() && text[pos] == '\\' && is_ascii_punctuation(text[pos + 1]);
}

}  // namespace

// Pointy form: "<...>" with no unescaped "<" or line end, where the inner range excludes the
// brackets and may be empty. Bare form: stops at a space, a control character or an unmatched ")",
// with parentheses balanced and nested at most 32 deep. For example, "a(b)c)" stops at the last
// ")" and gives "a(b)c". Inner bounds are set only on success.
std::size_t scan_link_destination(std::string_view text, std::size_t pos, std::size_t& inner_begin,
                                  std::size_t& inner_end) {
  if (pos < text.size() && text[pos] == '<') {
    for (std::size_t i = pos + 1; i < text.size(); ++i) {
      const char c = text[i];
      if (is_escapable_at(text, i)) {
        ++i;
      } else if (c == '>') {
        inner_begin = pos + 1;
        inner_end = i;
        return i + 1;
      } else if (c == '<' || is_line_end(c)) {
        return no_match;
      }
    }
    return no_match;
  }
  int depth = 0;
  std::size_t i = pos;
  for (; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (is_escapable_at(text, i)) {
      ++i;
    } else if (c == '(') {
      // A bound on the nesting keeps the scan cheap on pathological input.
      if (++depth > 32) return no_match;
    } else if (c == ')') {
      if (depth == 0) break;
      --depth;
    } else if (c <= ' ' || c == 0x7F) {
      break;
    }
  }
  // An empty bare destination or unbalanced parentheses fail.
  if (i == pos || depth != 0) return no_match;
  inner_begin = pos;
  inner_end = i;
  return i;
}

// Accepts "...", '...' or (...), and inside (...) an unescaped "(" fails. line_was_blank is set at
// each newline and cleared by any other character; a second newline with only spaces or tabs since
// the first means a blank line, which fails. Returns the index after the closing character.
std::size_t scan_link_title(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return no_match;
  const char open = text[pos];
  const char close = open == '(' ? ')' : open;
  if (open != '"' && open != '\'' && open != '(') return no_match;
  bool line_was_blank = false;
  for (std::size_t i = pos + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (is_escapable_at(text, i)) {
      ++i;
      line_was_blank = false;
    } else if (c == close) {
      return i + 1;
    } else if (open == '(' && c == '(') {
      return no_match;
    } else if (c == '\n') {
      if (line_was_blank) return no_match;
      line_was_blank = true;
    } else if (!is_space_or_tab(c)) {
      line_was_blank = false;
    }
  }
  return no_match;
}

// Accepts "[" and "]" with no unescaped "[" between them, at least one character that is not
// whitespace, and at most 999 characters inside. Escaped characters count as content. Returns the
// index after "]".
std::size_t scan_link_label(std::string_view text, std::size_t pos) {
  if (pos >= text.size() || text[pos] != '[') return no_match;
  bool has_content = false;
  const std::size_t limit = std::min(text.size(), pos + 1 + 1000);
  for (std::size_t i = pos + 1; i < limit; ++i) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size() && is_ascii_punctuation(text[i + 1])) {
      ++i;
      has_content = true;
    } else if (c == '[') {
      return no_match;
    } else if (c == ']') {
      return has_content && i - pos - 1 <= 999 ? i + 1 : no_match;
    } else if (!is_space_or_tab(c) && !is_line_end(c)) {
      has_content = true;
    }
  }
  return no_match;
}

std::size_t skip_spaces_and_one_line_end(std::string_view text, std::size_t pos) {
  while (pos < text.size() && is_space_or_tab(text[pos])) ++pos;
  if (pos < text.size() && text[pos] == '\n') ++pos;
  while (pos < text.size() && is_space_or_tab(text[pos])) ++pos;
  return pos;
}

// Numeric form: up to 7 decimal or 6 hex digits, then ";". Zero, values above 0x10FFFF and
// surrogates become U+FFFD. For example, "&#x41;" appends "A" and returns 6. Named form: a bounded
// run of letters and digits, then ";", looked up in the entity table. Returns the length including
// "&" and ";", or 0 with nothing written.
std::size_t decode_character_reference(std::string_view text, std::size_t pos, std::string& out) {
  std::size_t i = pos + 1;
  if (i < text.size() && text[i] == '#') {
    ++i;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) ++i;
    const std::size_t digits_begin = i;
    std::uint32_t value = 0;
    const std::size_t max_digits = hex ? 6 : 7;
    while (i < text.size() && i - digits_begin < max_digits) {
      const char c = text[i];
      int digit = -1;
      if (is_ascii_digit(c)) digit = c - '0';
      else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit < 0) break;
      value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
      ++i;
    }
    if (i == digits_begin || i >= text.size() || text[i] != ';') return 0;
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) value = 0xFFFD;
    append_utf8(out, value);
    return i + 1 - pos;
  }
  const std::size_t name_begin = i;
  while (i < text.size() && i - name_begin <= 32 && (is_ascii_alpha(text[i]) || is_ascii_digit(text[i]))) ++i;
  if (i == name_begin || i >= text.size() || text[i] != ';') return 0;
  const std::string_view replacement = lookup_entity(text.substr(name_begin, i - name_begin));
  if (replacement.empty()) return 0;
  out += replacement;
  return i + 1 - pos;
}

// For example, "a\)b&amp;" becomes "a)b&". A "&" that does not start a reference is kept as is.
void append_unescaped(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_escapable_at(text, i)) {
      out += text[++i];
    } else if (text[i] == '&') {
      const std::size_t length = decode_character_reference(text, i, out);
      if (length == 0) out += '&';
      else i += length - 1;
    } else {
      out += text[i];
    }
  }
}

// Runs of spaces, tabs and line ends become one space, and whitespace at either end is dropped. A
// space is written only before a following character, and only if something was already written.
// Each code point is case-folded, so " Foo\n  BAR " becomes "foo bar".
void append_normalized_label(std::string& out, std::string_view label) {
  bool pending_space = false;
  const std::size_t start = out.size();
  for (std::size_t i = 0; i < label.size();) {
    std::size_t length = 0;
    const std::uint32_t cp = decode_utf8(label, i, length);
    i += length;
    if (cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r') {
      pending_space = out.size() > start;
      continue;
    }
    if (pending_space) out += ' ';
    pending_space = false;
    append_case_folded(out, cp);
  }
}

// The label must contain no "[" and at least one character that is not whitespace.
bool is_footnote_label(std::string_view label) {
  if (label.find('[') != std::string_view::npos) return false;
  for (char c : label) {
    if (!is_space_or_tab(c) && !is_line_end(c)) return true;
  }
  return false;
}

}  // namespace quillmere::markdown
