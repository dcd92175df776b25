/*
 * Parses a VS Code colour theme into a trie of scope-selector rules and answers style queries for
 * scope paths. The constructor turns the editor colours and tokenColors into flat rules and sorts
 * them. Rules with an empty scope fold into the defaults. The rest go into a trie keyed by
 * dot-separated segments, where each new child starts with copies of its parent's rules.
 * order_rules then ranks each element's rules by specificity once. A lookup descends the trie by a
 * scope's name and takes the first rule whose parent selectors fit the path. style_within lays
 * that rule's set fields over the outer style. Colours are stored as interned ids, with 0 meaning
 * unset.
 */
#include "render/highlight/theme.hpp"

#include <algorithm>
#include <optional>

#include "render/highlight/onig_scanner.hpp"

namespace quillmere::highlight {
namespace {

struct ParsedRule {
  std::string scope;
  std::optional<std::vector<std::string>> parent_scopes;  // innermost first
  // The entry's position in tokenColors. It breaks ties when sorting, so later entries apply after
  // earlier ones for the same selector.
  std::size_t index = 0;
  int font_style = -1;
  std::optional<std::string> foreground;
  std::optional<std::string> background;
};

// Accepts "#rgb", "#rgba", "#rrggbb" and "#rrggbbaa", all hexadecimal.
bool is_hex_color(std::string_view text) {
  if (text.empty() || text[0] != '#') return false;
  std::size_t digits = text.size() - 1;
  if (digits != 3 && digits != 4 && digits != 6 && digits != 8) return false;
  return std::all_of(text.begin() + 1, text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

std::uint8_t hex_byte(std::string_view two) {
  return static_cast<std::uint8_t>(std::stoi(std::string(two), nullptr, 16));
}

Color parse_color(std::string_view hex) {
  std::string digits(hex.substr(1));
  // "#1a2" becomes "11aa22", giving {0x11, 0xaa, 0x22, 0xff}. "#1a2b" becomes "11aa22bb", which
  // sets alpha to 0xbb.
  if (digits.size() <= 4) {  // short form: each digit doubled
    std::string longer;
    for (char c : digits) longer += std::string(2, c);
    digits = longer;
  }
  Color color{hex_byte(digits.substr(0, 2)), hex_byte(digits.substr(2, 2)), hex_byte(digits.substr(4, 2)), 0xff};
  if (digits.size() == 8) color.alpha = hex_byte(digits.substr(6, 2));
  return color;
}

// Empty parts are kept: "a,,b" gives "a", "" and "b", and "" gives one empty part. At npos the
// length at - from is huge, and substr clamps it to take the tail.
std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  while (true) {
    std::size_t at = text.find(separator, from);
    parts.emplace_back(text.substr(from, at - from));
    if (at == std::string_view::npos) return parts;
    from = at + 1;
  }
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// A three-way ordering for sorting: no list comes before any list, a shorter list before a longer
// one, and equal lengths compare element by element.
int compare_lists(const std::optional<std::vector<std::string>>& a, const std::optional<std::vector<std::string>>& b) {
  if (!a && !b) return 0;
  if (!a) return -1;
  if (!b) return 1;
  if (a->size() != b->size()) return static_cast<int>(a->size()) - static_cast<int>(b->size());
  for (std::size_t i = 0; i < a->size(); ++i) {
    if (int r = (*a)[i].compare((*b)[i])) return r < 0 ? -1 : 1;
  }
  return 0;
}

// A missing key, a non-string or a malformed colour all count as unset.
std::optional<std::string> color_setting(simdjson::dom::object settings, std::string_view key) {
  std::string_view text;
  if (settings[key].get_string().get(text) != simdjson::SUCCESS || !is_hex_color(text)) return std::nullopt;
  return std::string(text);
}

void add_rules(std::vector<ParsedRule>& rules, std::vector<std::string> scopes, std::size_t index,
               simdjson::dom::object settings) {
  // -1 leaves the inherited font style alone. A present fontStyle starts at 0, so "" clears it.
  // Unknown words are ignored.
  int font_style = -1;
  std::string_view font;
  if (settings["fontStyle"].get_string().get(font) == simdjson::SUCCESS) {
    font_style = 0;
    for (const auto& segment : split(font, ' ')) {
      if (segment == "italic") font_style |= FONT_ITALIC;
      if (segment == "bold") font_style |= FONT_BOLD;
      if (segment == "underline") font_style |= FONT_UNDERLINE;
      if (segment == "strikethrough") font_style |= FONT_STRIKETHROUGH;
    }
  }
  auto foreground = color_setting(settings, "foreground");
  auto background = color_setting(settings, "background");
  for (const auto& selector : scopes) {
    // Selector "meta.tag string" gives scope "string" with parents {"meta.tag"}. "a > b c" gives
    // scope "c" with parents {"b", ">", "a"}, innermost first.
    auto segments = split(trim(selector), ' ');
    ParsedRule rule{segments.back(), std::nullopt, index, font_style, foreground, background};
    if (segments.size() > 1) rule.parent_scopes = std::vector<std::string>(segments.rbegin() + 1, segments.rend());
    rules.push_back(std::move(rule));
  }
}

// The theme's entries as VS Code reads them: the editor colours first, as the defaults.
std::vector<ParsedRule> parse_rules(simdjson::dom::object theme) {
  std::vector<ParsedRule> rules;
  std::size_t index = 0;
  simdjson::dom::object colors;
  if (theme["colors"].get_object().get(colors) == simdjson::SUCCESS) {
    // Index 0 places the editor colours before every tokenColors entry among the empty-scope rules
    // folded into the defaults.
    ParsedRule defaults{"", std::nullopt, index++, -1, color_setting(colors, "editor.foreground"),
                        color_setting(colors, "editor.background")};
    rules.push_back(defaults);
  }
  simdjson::dom::array entries;
  if (theme["tokenColors"].get_array().get(entries) != simdjson::SUCCESS) return rules;
  for (simdjson::dom::element entry : entries) {
    simdjson::dom::object settings;
    if (entry["settings"].get_object().get(settings) != simdjson::SUCCESS) {
      // An entry without settings still uses up an index, so indices keep matching positions in
      // the list.
      ++index;
      continue;
    }
    std::vector<std::string> scopes;
    std::string_view scope_text;
    simdjson::dom::array scope_list;
    if (entry["scope"].get_string().get(scope_text) == simdjson::SUCCESS) {
      while (!scope_text.empty() && scope_text.front() == ',') scope_text.remove_prefix(1);
      while (!scope_text.empty() && scope_text.back() == ',') scope_text.remove_suffix(1);
      // Outer commas are stripped first so they yield no empty selector. Spaces after inner commas
      // are trimmed later in add_rules.
      scopes = split(scope_text, ',');
    } else if (entry["scope"].get_array().get(scope_list) == simdjson::SUCCESS) {
      for (simdjson::dom::element item : scope_list) {
        std::string_view text;
        if (item.get_string().get(text) == simdjson::SUCCESS) scopes.emplace_back(text);
      }
    } else {
      // An entry without a scope applies to the empty scope, which makes it part of the defaults.
      scopes = {""};
    }
    add_rules(rules, std::move(scopes), index++, settings);
  }
  return rules;
}

// Matches whole dot segments: "string" matches "string" and "string.quoted" but not "strings".
bool matches_scope(std::string_view scope, std::string_view pattern) {
  return scope == pattern || (scope.size() > pattern.size() && scope.substr(0, pattern.size()) == pattern &&
                              scope[pattern.size()] == '.');
}

// Parent selectors, innermost first; ">" demands the very next scope outwards.
bool path_matches_parents(const ScopeNode* path, const std::vector<std::string>& parents) {
  // Each selector must match an ancestor further out than the previous match, possibly skipping
  // scopes in between. With path source.js > meta.function and parents {"meta", "source"}, "meta"
  // matches meta.function and "source" matches source.js.
  for (std::size_t index = 0; index < parents.size(); ++index) {
    std::string_view pattern = parents[index];
    bool must_match = false;
    if (pattern == ">") {
      // A trailing ">" has no selector to bind to, so the rule never fits.
      if (index == parents.size() - 1) return false;
      pattern = parents[++index];
      must_match = true;
    }
    while (path && !matches_scope(path->name, pattern)) {
      if (must_match) return false;
      path = path->parent.get();
    }
    if (!path) return false;
    path = path->parent.get();
  }
  return true;
}

}  // namespace

struct Theme::TrieRule {
  // The number of selector segments that led to this rule, which ranks deeper selectors first. The
  // other fields use the same unset values as Match.
  int scope_depth = 0;
  std::vector<std::string> parent_scopes;
  int font_style = -1;
  int foreground = 0;
  int background = 0;

  // Only set values overwrite. Because rules arrive in sorted order, a later theme entry for the
  // same selector wins.
  void accept_overwrite(int depth, int font, int fore, int back) {
    scope_depth = std::max(scope_depth, depth);
    if (font != -1) font_style = font;
    if (fore != 0) foreground = fore;
    if (back != 0) background = back;
  }
};

struct Theme::TrieElement {
  TrieRule main_rule;
  std::vector<TrieRule> rules_with_parents;
  std::map<std::string, std::unique_ptr<TrieElement>, std::less<>> children;
  std::vector<TrieRule> ordered_rules;

  // A deeper scope selector wins first. Then parent selectors are compared from the innermost,
  // skipping ">", and a longer selector string wins. If all of that ties, the rule with more
  // parents wins.
  static bool more_specific(const TrieRule& a, const TrieRule& b) {
    if (a.scope_depth != b.scope_depth) return a.scope_depth > b.scope_depth;
    std::size_t ai = 0, bi = 0;
    while (true) {
      if (ai < a.parent_scopes.size() && a.parent_scopes[ai] == ">") ++ai;
      if (bi < b.parent_scopes.size() && b.parent_scopes[bi] == ">") ++bi;
      if (ai >= a.parent_scopes.size() || bi >= b.parent_scopes.size()) break;
      if (a.parent_scopes[ai].size() != b.parent_scopes[bi].size()) {
        return a.parent_scopes[ai].size() > b.parent_scopes[bi].size();
      }
      ++ai;
      ++bi;
    }
    return a.parent_scopes.size() > b.parent_scopes.size();
  }

  // The rules for a scope, most specific first.
  const std::vector<TrieRule>& match(std::string_view scope) const {
    // Descends one dot segment per level. If the next segment has no child, or the scope is used
    // up, this element's rules apply, so "string.quoted.double" with only "string" in the trie
    // gets the rules of "string".
    if (!scope.empty()) {
      auto dot = scope.find('.');
      std::string_view head = scope.substr(0, dot);
      std::string_view tail = dot == std::string_view::npos ? std::string_view() : scope.substr(dot + 1);
      if (auto child = children.find(head); child != children.end()) return child->second->match(tail);
    }
    return ordered_rules;
  }

  // Once all rules are in: each element's rules in the order match gives them.
  void order_rules() {
    // The rule without parents joins last. Because the sort is stable, it stays behind any rule
    // with parents that it ties with.
    ordered_rules = rules_with_parents;
    ordered_rules.push_back(main_rule);
    std::stable_sort(ordered_rules.begin(), ordered_rules.end(), more_specific);
    for (auto& [name, child] : children) child->order_rules();
  }

  void insert(int depth, std::string_view scope, const std::optional<std::vector<std::string>>& parents, int font,
              int fore, int back) {
    if (scope.empty()) {
      insert_here(depth, parents, font, fore, back);
      return;
    }
    auto dot = scope.find('.');
    std::string head(scope.substr(0, dot));
    std::string_view tail = dot == std::string_view::npos ? std::string_view() : scope.substr(dot + 1);
    // A new child copies its parent's rules, so settings for "string" carry down to
    // "string.quoted". This only works because the sorted input inserts a scope's rules before
    // those of its extensions.
    auto& child = children[head];
    if (!child) {
      child = std::make_unique<TrieElement>();
      child->main_rule = main_rule;
      child->rules_with_parents = rules_with_parents;
    }
    child->insert(depth + 1, tail, parents, font, fore, back);
  }

  void insert_here(int depth, const std::optional<std::vector<std::string>>& parents, int font, int fore, int back) {
    if (!parents) {
      main_rule.accept_overwrite(depth, font, fore, back);
      return;
    }
    for (auto& rule : rules_with_parents) {
      if (rule.parent_scopes == *parents) {
        rule.accept_overwrite(depth, font, fore, back);
        return;
      }
    }
    // A new parent-qualified rule fills its unset fields from this element's main rule as it
    // stands at insertion time.
    rules_with_parents.push_back({depth, *parents, font == -1 ? main_rule.font_style : font,
                                  fore == 0 ? main_rule.foreground : fore, back == 0 ? main_rule.background : back});
  }
};

Theme::Theme(Theme&&) noexcept = default;
Theme::~Theme() = default;

// The key is upper-cased, so "#abc" and "#ABC" share one id. New ids start at 1 because colors_
// begins with one unused entry.
int Theme::color_id(const std::string& hex) {
  std::string key;
  for (char c : hex) key.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  if (auto found = color_ids_.find(key); found != color_ids_.end()) return found->second;
  colors_.push_back(parse_color(hex));
  int id = static_cast<int>(colors_.size()) - 1;
  color_ids_.emplace(key, id);
  return id;
}

// The single initial entry reserves id 0, which the trie rules and Match treat as "not set".
Theme::Theme(simdjson::dom::element json) : colors_(1), root_(std::make_unique<TrieElement>()) {
  simdjson::dom::object theme;
  if (json.get_object().get(theme) != simdjson::SUCCESS) throw PatternError{"theme is not an object"};
  std::string_view name;
  if (theme["name"].get_string().get(name) == simdjson::SUCCESS) name_ = name;
  auto rules = parse_rules(theme);
  // Sorting by scope keeps each scope's rules ahead of those of its extensions, which the copying
  // in insert needs. Within one selector, theme order is kept by index.
  std::stable_sort(rules.begin(), rules.end(), [](const ParsedRule& a, const ParsedRule& b) {
    if (int r = a.scope.compare(b.scope)) return r < 0;
    if (int r = compare_lists(a.parent_scopes, b.parent_scopes)) return r < 0;
    return a.index < b.index;
  });
  int font = 0;
  std::string foreground = "#000000", background = "#ffffff";
  std::size_t first = 0;
  // Empty scopes sort first. Starting from black on white with no font style, they apply in order,
  // so later settings override earlier ones.
  for (; first < rules.size() && rules[first].scope.empty(); ++first) {
    if (rules[first].font_style != -1) font = rules[first].font_style;
    if (rules[first].foreground) foreground = *rules[first].foreground;
    if (rules[first].background) background = *rules[first].background;
  }
  defaults_ = Style{colors_[color_id(foreground)], colors_[color_id(background)], static_cast<std::uint8_t>(font)};
  for (std::size_t i = first; i < rules.size(); ++i) {
    const auto& rule = rules[i];
    root_->insert(0, rule.scope, rule.parent_scopes, rule.font_style,
                  rule.foreground ? color_id(*rule.foreground) : 0, rule.background ? color_id(*rule.background) : 0);
  }
  // Must follow every insert, because lookups read only ordered_rules.
  root_->order_rules();
}

std::optional<Theme::Match> Theme::match(const ScopeNode& scope) const {
  // ordered_rules is ranked most specific first, so the first rule whose parents fit is the one
  // applied.
  for (const auto& rule : root_->match(scope.name)) {
    if (path_matches_parents(scope.parent.get(), rule.parent_scopes)) {
      return Match{rule.font_style, rule.foreground, rule.background};
    }
  }
  return std::nullopt;
}

Style Theme::style_for(const ScopePath& scopes) const {
  // Recurses up to the root, where a null path gives the defaults. Unlike StyleCache, nothing is
  // cached here, so each call restyles every ancestor.
  if (!scopes) return defaults_;
  return style_within(style_for(scopes->parent), *scopes);
}

Style Theme::style_within(const Style& outer, const ScopeNode& scope) const {
  Style style = outer;
  if (auto found = match(scope)) {
    // Only fields the rule sets replace the outer style; the rest are inherited from the scopes
    // around it.
    if (found->font_style != -1) style.font_style = static_cast<std::uint8_t>(found->font_style);
    if (found->foreground != 0) style.foreground = colors_[found->foreground];
    if (found->background != 0) style.background = colors_[found->background];
  }
  return style;
}

}  // namespace quillmere::highlight
