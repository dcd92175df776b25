#pragma once
// A colour theme and how it styles a scope path: TextMate scope selectors matched as VS Code
// matches them (dot-separated prefixes, parent scopes, the most specific rule winning), each
// scope inheriting what its own rules leave unset from the scopes around it.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <simdjson.h>

#include "render/highlight/tokenizer.hpp"

namespace quillmere::highlight {

struct Color {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 0xff;
  bool operator==(const Color&) const = default;
};

enum FontStyle : std::uint8_t { FONT_ITALIC = 1, FONT_BOLD = 2, FONT_UNDERLINE = 4, FONT_STRIKETHROUGH = 8 };

struct Style {
  Color foreground;
  Color background;
  std::uint8_t font_style = 0;
  bool operator==(const Style&) const = default;
};

class Theme {
 public:
  // From the VS Code layout; fails with a PatternError when the JSON is not a theme.
  explicit Theme(simdjson::dom::element json);
  Theme(Theme&&) noexcept;
  ~Theme();

  const std::string& name() const { return name_; }
  const Style& defaults() const { return defaults_; }
  Style style_for(const ScopePath& scopes) const;
  // The style of a scope inside scopes styled `outer`.
  Style style_within(const Style& outer, const ScopeNode& scope) const;

 private:
  struct TrieRule;
  struct TrieElement;

  struct Match {
    int font_style = -1;  // -1: not set
    int foreground = 0;   // colour ids; 0: not set
    int background = 0;
  };
  std::optional<Match> match(const ScopeNode& scope) const;
  int color_id(const std::string& hex);

  std::string name_;
  Style defaults_;
  std::vector<Color> colors_;  // by id; [0] unused
  std::map<std::string, int> color_ids_;
  std::unique_ptr<TrieElement> root_;
};

}  // namespace quillmere::highlight
