#pragma once
// Decoding of HTML character references in text taken from HTML.

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmere::highlight {

struct NamedReference {
  std::string_view name;  // without "&" and ";"
  std::string_view text;
};
extern const NamedReference NAMED_REFERENCES[];
extern const std::size_t NAMED_REFERENCE_COUNT;

// "&name;" for every named reference of HTML, "&#N;" and "&#xH;" (the semicolon optional after
// digits); a numeric reference to no valid character gives U+FFFD. Anything else stays as is.
std::string decode_html_entities(std::string_view text);

}  // namespace quillmere::highlight
