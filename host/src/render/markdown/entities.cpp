/*
 * Looks up an HTML named character reference by binary search, so named_entities must stay sorted
 * by name in byte order or lookups miss.
 */
#include "render/markdown/entities.hpp"

#include <algorithm>

namespace quillmere::markdown {

std::string_view lookup_entity(std::string_view name) {
  const NamedEntity* end = named_entities + named_entity_count;
  const NamedEntity* found = std::lower_bound(
      named_entities, end, name,
      [](const NamedEntity& entity, std::string_view key) { return std::string_view(entity.name) < key; });
  if (found == end || std::string_view(found->name) != name) return {};
  return found->text;
}

}  // namespace quillmere::markdown
