#pragma once
// Decoding of HTML character references in text taken from HTML.

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmere::highlight {

// "&name;" for every named reference of HTML, "&#N;" and "&#xH;" (the semicolon optional after
// digits); a numeric reference to no valid character gives U+FFFD. Anything else stays as is.
std::string decode_html_entities(std::string_view text);

}  // namespace quillmere::highlight
