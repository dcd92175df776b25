#pragma once

#include <cstddef>
#include <string_view>

namespace quillmere::markdown {

struct NamedEntity {
  const char* name;  // without the leading '&' and the trailing ';'
  const char* text;  // UTF-8
};

extern const NamedEntity named_entities[];
extern const std::size_t named_entity_count;

// The UTF-8 text of an HTML5 named character reference, or empty if the name is unknown.
std::string_view lookup_entity(std::string_view name);

}  // namespace quillmere::markdown
