#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillmere::markdown {

struct CodePointRange {
  std::uint32_t first;
  std::uint32_t last;
};

struct CaseFold {
  std::uint32_t code_point;
  const char* folded;  // UTF-8
};

extern const CodePointRange punctuation_ranges[];
extern const std::size_t punctuation_range_count;
extern const CaseFold case_folds[];
extern const std::size_t case_fold_count;

// Decodes the code point at text[pos] (U+FFFD for a malformed sequence) and its length in bytes.
std::uint32_t decode_utf8(std::string_view text, std::size_t pos, std::size_t& length);
// The code point that ends just before text[pos], or 0x0A (treated as white space) at the start.
std::uint32_t code_point_before(std::string_view text, std::size_t pos);
void append_utf8(std::string& out, std::uint32_t code_point);

// CommonMark's Unicode punctuation: ASCII punctuation and the general categories P and S.
bool is_unicode_punctuation(std::uint32_t code_point);
// CommonMark's Unicode white space: the Zs category, tab, line feed, form feed, carriage return.
bool is_unicode_whitespace(std::uint32_t code_point);
// Appends the full case folding of one code point.
void append_case_folded(std::string& out, std::uint32_t code_point);

}  // namespace quillmere::markdown
