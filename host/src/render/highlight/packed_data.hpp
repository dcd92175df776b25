#pragma once
// The syntax and theme sets packed into the executable at build time (Brotli-compressed JSON),
// and their unpacking.

#include <cstddef>
#include <string>

namespace quillmere::highlight {

extern const unsigned char packed_syntax_set[];
extern const std::size_t packed_syntax_set_size;
extern const unsigned char packed_theme_set[];
extern const std::size_t packed_theme_set_size;

// The JSON text; panics when the built-in data cannot be decoded.
std::string unpack(const unsigned char* data, std::size_t size);

}  // namespace quillmere::highlight
