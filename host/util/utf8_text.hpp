#pragma once
// Walking UTF-8 text sequence by sequence, for writers that must give out valid UTF-8 whatever
// bytes they were handed (file names and process arguments are bytes on this platform).

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmere::utf8 {

inline constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";  // U+FFFD

struct Sequence {
  std::size_t length;  // at least 1
  bool is_valid;
};

// The sequence that starts at `at` (which must be inside `text`): a well-formed character, or the
// longest start of one that is cut short (one byte when the first byte can begin none), so that each
// ill-formed part stands for one replacement character, as decoders of the Encoding Standard count.
Sequence sequence_at(std::string_view text, std::size_t at);

// The text with every ill-formed sequence replaced by U+FFFD; valid UTF-8 comes back unchanged.
std::string to_readable_text(std::string_view bytes);

}  // namespace quillmere::utf8
