#pragma once
// The built-in colour themes by name, loaded from the executable once per process.

#include <map>
#include <string>

#include "render/highlight/theme.hpp"

namespace quillmere::highlight {

using ThemeSet = std::map<std::string, Theme, std::less<>>;

// From the packed JSON {name: theme}.
ThemeSet read_theme_set(std::string_view json);

const ThemeSet& default_theme_set();

}  // namespace quillmere::highlight
