#include "render/highlight/highlight_code_blocks.hpp"

#include <string.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "render/highlight/html_entities.hpp"
#include "render/highlight/styled_html.hpp"
#include "render/highlight/syntax_set.hpp"
#include "render/highlight/theme_set.hpp"
#include "render/limited_regex.hpp"
#include "util/panic.hpp"

namespace quillmere::highlight {
namespace {

constexpr std::string_view CODE_BLOCK_PATTERN = R"re(<pre><code class="language-([^"]{1,50})">(.*?)</code></pre>)re";
constexpr std::string_view OPENING_TAGS = "<pre><code class=\"language-";
constexpr std::string_view CLOSING_TAGS = "</code></pre>";
constexpr std::string_view HIGHLIGHTED_START = "<pre style=";

constexpr std::array<std::string_view, 3> HIGHLIGHT_THEME_ORDER = {"InspiredGitHub", "Solarized (light)",
                                                                   "base16-ocean.light"};
constexpr std::string_view LAST_RESORT_THEME = "base16-ocean.dark";

constexpr std::array<std::pair<std::string_view, std::string_view>, 7> LANGUAGE_ALIASES = {{
    {"js", "javascript"},
    {"ts", "typescript"},
    {"py", "python"},
    {"rb", "ruby"},
    {"sh", "bash"},
    {"md", "markdown"},
    {"yml", "yaml"},
}};

// Bounds on the work for one block, past which it keeps the escaped form. Tokenizing costs grow
// faster than the line in several grammars (a 100 KB line of JavaScript took seconds), and the
// live preview renders again after every pause in typing. Real one-line code stays far inside both.
constexpr std::size_t MAX_HIGHLIGHTED_LINE_BYTES = 10000;
constexpr std::chrono::milliseconds HIGHLIGHT_TIME_BUDGET{20};
// And on the whole document's: a long document of one-line blocks would otherwise hold every
// render for seconds. Blocks after it is spent keep the escaped form, as in a language without
// a syntax.
constexpr std::chrono::milliseconds DOCUMENT_HIGHLIGHT_TIME_BUDGET{1000};
// Copies of a block coloured earlier in the document cost next to no time, so the time budget
// does not bound them; this does. Coloured HTML is six to eight times the size of its block, and
// a long document of one block repeated would otherwise reach the page several times its size.
constexpr std::size_t MAX_COPIED_HIGHLIGHT_BYTES = 32 << 20;

const RE2& code_block_pattern() {
  static const std::shared_ptr<const RE2> pattern = [] {
    auto built = build_limited_regex(CODE_BLOCK_PATTERN);
    if (!built.ok()) panic("syntax highlighting regex must be valid: " + built.error());
    return std::move(built).value();
  }();
  return *pattern;
}

// The first theme of the preferred order that the set holds; the last resort must always be
// there, and its absence is a programming error even when an earlier theme was found.
const Theme& choose_theme(const ThemeSet& themes) {
  const Theme* chosen = nullptr;
  for (std::string_view name : HIGHLIGHT_THEME_ORDER) {
    auto found = themes.find(name);
    if (found != themes.end()) {
      chosen = &found->second;
      break;
    }
  }
  auto last_resort = themes.find(LAST_RESORT_THEME);
  if (last_resort == themes.end()) panic("no entry found for key");
  return chosen ? *chosen : last_resort->second;
}

std::string unicode_lower(std::string_view text) {
  auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  unicode.toLower(icu::Locale::getRoot());
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

std::string alias_or_self(const std::string& lower, std::string_view lang) {
  for (const auto& [key, alias] : LANGUAGE_ALIASES) {
    if (key == lower) return std::string(alias);
  }
  return std::string(lang);
}

std::optional<std::string> highlight_with(const SyntaxSet& syntaxes, const Syntax& syntax, std::string_view code,
                                          const Theme& theme, TokenizingBudget& budget) {
  auto tokens = syntaxes.tokenize(syntax, code, budget);
  if (!tokens.ok()) return std::nullopt;
  std::vector<std::string_view> lines;
  for (std::string_view rest = code;;) {
    std::size_t feed = rest.find('\n');
    lines.push_back(rest.substr(0, feed));
    if (feed == std::string_view::npos) break;
    rest.remove_prefix(feed + 1);
  }
  return styled_html(lines, tokens.value(), theme);
}

// memmem rather than std::string::find, which stops at every "<" of the HTML.
std::size_t find_opening_tags(const std::string& html, std::size_t from) {
  if (from >= html.size()) return std::string::npos;
  const void* found = memmem(html.data() + from, html.size() - from, OPENING_TAGS.data(), OPENING_TAGS.size());
  return found ? static_cast<std::size_t>(static_cast<const char*>(found) - html.data()) : std::string::npos;
}

std::size_t longest_line(std::string_view code) {
  std::size_t longest = 0;
  for (std::size_t begin = 0; begin <= code.size();) {
    const std::size_t end = std::min(code.find('\n', begin), code.size());
    longest = std::max(longest, end - begin);
    begin = end + 1;
  }
  return longest;
}

std::string escaped_block(std::string_view lang, std::string_view code) {
  std::string out = "<pre><code class=\"language-";
  out.append(lang);
  out += "\">";
  for (char c : code) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out.push_back(c);
    }
  }
  out += "</code></pre>";
  return out;
}

std::string replacement(std::string_view lang, std::string_view encoded_code, const SyntaxSet& syntaxes,
                        const Theme& theme, const TokenizingBudget& document_budget) {
  std::string code = decode_html_entities(encoded_code);
  if (document_budget.passed() || longest_line(code) > MAX_HIGHLIGHTED_LINE_BYTES) return escaped_block(lang, code);
  // One budget for all candidates: once it is spent, the others fail at once.
  TokenizingBudget budget = document_budget.part(HIGHLIGHT_TIME_BUDGET);
  std::string lower = unicode_lower(lang);
  const std::array<std::string, 3> candidates = {std::string(lang), lower, alias_or_self(lower, lang)};
  for (const auto& candidate : candidates) {
    const Syntax* syntax = syntaxes.find_syntax_by_token(candidate);
    if (!syntax) continue;
    if (auto html = highlight_with(syntaxes, *syntax, code, theme, budget)) return std::move(*html);
  }
  return escaped_block(lang, code);
}

}  // namespace

std::string highlight_code_blocks(std::string html) {
  const SyntaxSet& syntaxes = default_syntax_set();
  const ThemeSet& themes = default_theme_set();
  const Theme& theme = choose_theme(themes);
  const RE2& pattern = code_block_pattern();
  const TokenizingBudget document_budget(DOCUMENT_HIGHLIGHT_TIME_BUDGET);

  re2::StringPiece input(html);
  re2::StringPiece match;
  std::size_t copied = 0;
  std::string out;
  bool any = false;
  // A block that stands again in the document, character for character, is coloured the same:
  // its first colouring is copied from the output, where it lies at this offset and length.
  std::unordered_map<std::string_view, std::pair<std::size_t, std::size_t>> coloured;
  std::size_t bytes_of_copies = 0;
  // Every match begins with the opening tags, so the pattern is only tried, anchored, where they
  // stand. Only the whole match is asked for, which the engine finds with its automata alone;
  // asking for the groups too would run its much slower matcher over each block, however long.
  // The groups follow from the pattern: the language runs to the first double quote, and the
  // code lies between the '">' after it and the closing tags that end the match.
  for (std::size_t at = find_opening_tags(html, 0); at != std::string::npos; at = find_opening_tags(html, at + 1)) {
    if (!pattern.Match(input, at, input.size(), RE2::ANCHOR_START, &match, 1)) continue;
    const std::string_view block(match.data(), match.size());
    const std::size_t lang_begin = OPENING_TAGS.size();
    const std::size_t lang_end = block.find('"', lang_begin);
    const std::size_t code_begin = lang_end + 2;
    const std::size_t code_end = block.size() - CLOSING_TAGS.size();
    const auto start = static_cast<std::size_t>(match.data() - input.data());
    if (!any) out.reserve(html.size() + html.size() / 8);
    out.append(html, copied, start - copied);
    auto earlier = coloured.find(block);
    if (earlier != coloured.end() && bytes_of_copies + earlier->second.second <= MAX_COPIED_HIGHLIGHT_BYTES) {
      const auto [offset, length] = earlier->second;
      bytes_of_copies += length;
      out.reserve(out.size() + length);  // so that appending from out itself moves nothing
      out.append(out.data() + offset, length);
    } else {
      const std::string html_of_block = replacement(block.substr(lang_begin, lang_end - lang_begin),
                                                    block.substr(code_begin, code_end - code_begin), syntaxes,
                                                    theme, document_budget);
      // Only coloured blocks: an escaped one may be so for lack of time, which a later copy need not share.
      if (html_of_block.starts_with(HIGHLIGHTED_START)) coloured.emplace(block, std::pair{out.size(), html_of_block.size()});
      out += html_of_block;
    }
    copied = start + match.size();
    at = copied - 1;
    any = true;
  }
  if (!any) return html;
  out.append(html, copied, std::string::npos);
  return out;
}

}  // namespace quillmere::highlight
