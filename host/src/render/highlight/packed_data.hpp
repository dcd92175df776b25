#pragma once
// The syntax and theme sets packed into the executable at build time (Brotli-compressed JSON),
// and their unpacking.

#include <cstddef>
#include <string>

namespace quillmere::highlight {

// The syntaxes: [{name, scope, extensions}], in the set's order.
extern const unsigned char* const packed_syntax_set;
extern const std::size_t packed_syntax_set_size;
// The themes: {name: theme}.
extern const unsigned char* const packed_theme_set;
extern const std::size_t packed_theme_set_size;

struct PackedGrammar {
  const char* scope_name;
  const unsigned char* data;
  std::size_t size;
};
extern const PackedGrammar packed_grammars[];
extern const std::size_t packed_grammar_count;

// The JSON text; panics when the built-in data cannot be decoded.
std::string unpack(const unsigned char* data, std::size_t size);

}  // namespace quillmere::highlight
