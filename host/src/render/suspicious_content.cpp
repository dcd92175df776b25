#include "render/suspicious_content.hpp"

#include <cstring>

#include "render/diagnostic_line.hpp"
#include "util/ascii_case.hpp"

namespace quillmere::render {
namespace {

// The entries are ASCII, and with the full Unicode lower-case mapping only two characters outside
// ASCII lower-case to anything holding ASCII: U+0130 to "i" and a combining dot (which stops any
// entry's match, as no entry ends in "i"), and the Kelvin sign U+212A to "k". So seeking in the
// text itself, ASCII letter case ignored and the Kelvin sign read as "k", finds what seeking in
// a lower-cased copy finds, without making that copy of a text that may be many megabytes.
constexpr std::string_view KELVIN_SIGN = "\xE2\x84\xAA";

bool is_letter(char c) { return to_ascii_lower(c) >= 'a' && to_ascii_lower(c) <= 'z'; }

// A plain entry holds a character that is no letter ("<" or ":"): found with memchr, then
// compared around it.
bool contains_plain(std::string_view text, std::string_view entry) {
  std::size_t anchor = 0;
  while (is_letter(entry[anchor])) ++anchor;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  for (const char* at = begin + anchor; at < end;) {
    const auto* found = static_cast<const char*>(std::memchr(at, entry[anchor], static_cast<std::size_t>(end - at)));
    if (!found) return false;
    const auto entry_begin = static_cast<std::size_t>(found - begin) - anchor;
    if (starts_with_ignoring_ascii_case(text.substr(entry_begin), entry)) return true;
    at = found + 1;
  }
  return false;
}

// "on[a-z]*=": before some "=", a run of letters holding "on".
bool contains_on_attribute(std::string_view text) {
  for (std::size_t equals = text.find('='); equals != std::string_view::npos; equals = text.find('=', equals + 1)) {
    std::size_t pos = equals;
    char after = 0;  // the letter after the one at pos, lower-cased
    while (pos > 0) {
      if (pos >= KELVIN_SIGN.size() && text.substr(pos - KELVIN_SIGN.size(), KELVIN_SIGN.size()) == KELVIN_SIGN) {
        pos -= KELVIN_SIGN.size();
        after = 'k';
        continue;
      }
      const char c = to_ascii_lower(text[pos - 1]);
      if (c < 'a' || c > 'z') break;
      if (c == 'o' && after == 'n') return true;
      after = c;
      --pos;
    }
  }
  return false;
}

bool occurs_in(const SuspiciousPattern& pattern, std::string_view text) {
  if (pattern.kind == PatternKind::plain_text) return contains_plain(text, pattern.entry);
  return contains_on_attribute(text);
}

}  // namespace

std::string_view warn_suspicious_content(std::string_view text) {
  for (const SuspiciousPattern& pattern : SUSPICIOUS_PATTERNS) {
    if (!occurs_in(pattern, text)) continue;
    std::string line = "Warning: Suspicious content detected in markdown: ";
    line += pattern.entry;
    write_diagnostic_line(line);
  }
  return text;
}

}  // namespace quillmere::render
