/*
 * Parses the packed theme JSON, an object of name to theme, into a name-ordered map.
 * default_theme_set parses it once, on first call. A malformed top level panics, and a member that
 * is not an object throws PatternError from Theme.
 */
#include "render/highlight/theme_set.hpp"

#include "render/highlight/packed_data.hpp"
#include "util/panic.hpp"

namespace quillmere::highlight {

ThemeSet read_theme_set(std::string_view json) {
  simdjson::dom::parser parser;
  simdjson::padded_string padded(json);
  simdjson::dom::object themes;
  if (parser.parse(padded).get_object().get(themes)) panic("built-in theme set is malformed");
  ThemeSet set;
  for (auto [name, theme] : themes) set.emplace(std::string(name), Theme(theme));
  return set;
}

const ThemeSet& default_theme_set() {
  static const ThemeSet set = read_theme_set(unpack(packed_theme_set, packed_theme_set_size));
  return set;
}

}  // namespace quillmere::highlight
