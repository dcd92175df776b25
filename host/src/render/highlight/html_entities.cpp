/*
 * Decodes HTML character references by scanning for '&' and handing the rest of the text to a
 * numeric or a named decoder. Each decoder appends the decoded character to the output and returns
 * how many bytes it used, or 0 so that the '&' is copied as an ordinary byte. Numeric references
 * are turned into UTF-8 here; named ones come from markdown::lookup_entity.
 */
#include "render/highlight/html_entities.hpp"

#include "render/markdown/entities.hpp"

namespace quillmere::highlight {
namespace {

// Encodes one code point as one to four UTF-8 bytes, chosen by range; for example U+00E9 takes the
// two-byte branch and gives 0xC3 0xA9.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xc0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
  }
}

// Gives the digit's value, or -1 when c is no digit of the base; letters count only when hex is
// true.
int digit_value(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the numeric reference at text (which starts "&#"), writing its character; 0 if none.
std::size_t decode_numeric(std::string_view text, std::string& out) {
  std::size_t i = 2;
  bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
  if (hex) ++i;
  std::size_t digits = i;
  char32_t value = 0;
  while (i < text.size() && digit_value(text[i], hex) >= 0) {
    // Accumulation stops once value passes 0x10FFFF, so a long run of digits cannot wrap char32_t
    // back into range; "&#99999999;" stops at 9999999 and later becomes U+FFFD.
    if (value <= 0x10ffff) value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit_value(text[i], hex));
    ++i;
  }
  // No digits after "&#" or "&#x" means no reference, and the caller copies the '&' as it is.
  if (i == digits) return 0;
  if (i < text.size() && text[i] == ';') ++i;
  // Zero, values past U+10FFFF and surrogate code points all decode to U+FFFD.
  bool valid = value != 0 && value <= 0x10ffff && !(value >= 0xd800 && value <= 0xdfff);
  append_utf8(out, valid ? value : 0xfffd);
  return i;
}

// Needs a ';' within the first 41 bytes of the rest, counting from the '&', and a name the entity
// table knows; otherwise it returns 0 and nothing is appended.
std::size_t decode_named(std::string_view text, std::string& out) {
  std::size_t semicolon = text.find(';', 1);
  if (semicolon == std::string_view::npos || semicolon > 40) return 0;
  std::string_view name = text.substr(1, semicolon - 1);
  std::string_view replacement = markdown::lookup_entity(name);
  if (replacement.empty()) return 0;
  out.append(replacement);
  return semicolon + 1;
}

}  // namespace

std::string decode_html_entities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '&') {
      std::string_view rest = text.substr(i);
      // "&#" goes to the numeric decoder and any other '&' to the named one; a lone '&' at the end
      // reaches decode_named and finds no ';'.
      std::size_t used = rest.size() > 1 && rest[1] == '#' ? decode_numeric(rest, out) : decode_named(rest, out);
      if (used) {
        i += used;
        continue;
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

}  // namespace quillmere::highlight
