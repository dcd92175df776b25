/*
 * Converts between UTF-8 bytes and code points and classifies code points for the Markdown parser.
 * decode_utf8 reads one sequence forward from its lead byte, code_point_before steps back to a
 * lead byte and reuses decode_utf8, and append_utf8 writes the reverse encoding. Punctuation and
 * case folding come from tables searched by binary search, so both must stay sorted by their first
 * code point.
 */
#include <algorithm>

#include "render/markdown/unicode_tables.hpp"

namespace quillmere::markdown {

std::uint32_t decode_utf8(std::string_view text, std::size_t pos, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  length = 1;
  if (lead < 0x80) return lead;
  // The lead byte's high bits give the sequence length: 0xC3 gives 2, 0xE2 gives 3. A stray
  // continuation byte (0x80 to 0xBF) gives 0.
  std::size_t count = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  // A malformed sequence leaves length at 1, so a caller that advances by length moves past one
  // bad byte and keeps going.
  if (count == 0 || pos + count > text.size()) return 0xFFFD;
  // This keeps only the lead byte's payload bits. For "é" (C3 A9), 0x7F >> 2 = 0x1F, so 0x03 is
  // kept, and 0x03 << 6 | 0x29 gives 0xE9.
  std::uint32_t code_point = lead & (0x7F >> count);
  for (std::size_t i = 1; i < count; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return 0xFFFD;
    code_point = (code_point << 6) | (byte(pos + i) & 0x3F);
  }
  length = count;
  return code_point;
}

std::uint32_t code_point_before(std::string_view text, std::size_t pos) {
  if (pos == 0) return '\n';
  std::size_t start = pos - 1;
  // Step back over at most three continuation bytes to the lead byte.
  while (start > 0 && pos - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  std::size_t length = 0;
  std::uint32_t code_point = decode_utf8(text, start, length);
  // If the decoded sequence does not end exactly at pos, the bytes just before pos are not one
  // whole character, so U+FFFD is returned.
  return start + length == pos ? code_point : 0xFFFD;
}

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool is_unicode_punctuation(std::uint32_t cp) {
  if (cp < 0x80) return (cp >= '!' && cp <= '/') || (cp >= ':' && cp <= '@') || (cp >= '[' && cp <= '`') ||
                        (cp >= '{' && cp <= '~');
  const CodePointRange* end = punctuation_ranges + punctuation_range_count;
  // upper_bound finds the first range starting above cp, so the range before it is the only one
  // that can hold cp.
  const CodePointRange* found = std::upper_bound(punctuation_ranges, end, cp,
                                                 [](std::uint32_t v, const CodePointRange& r) { return v < r.first; });
  return found != punctuation_ranges && (found - 1)->last >= cp;
}

bool is_unicode_whitespace(std::uint32_t cp) {
  return cp == ' ' || cp == '\t' || cp == '\n' || cp == '\f' || cp == '\r' || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

void append_case_folded(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp >= 'A' && cp <= 'Z' ? cp + 32 : cp);
    return;
  }
  const CaseFold* end = case_folds + case_fold_count;
  // A code point missing from the table has no folding and is appended unchanged.
  const CaseFold* found =
      std::lower_bound(case_folds, end, cp, [](const CaseFold& f, std::uint32_t v) { return f.code_point < v; });
  if (found != end && found->code_point == cp) {
    out += found->folded;
  } else {
    append_utf8(out, cp);
  }
}

}  // namespace quillmere::markdown
