/*
 * Renders tokenized lines as one HTML pre element with inline-styled spans. styled_html walks each
 * line's tokens, clamps their offsets to the line and asks a StyleCache for each token's style.
 * The cache styles a scope path from its parent's cached style, so each node of a path is styled
 * once. A span stays open while consecutive runs share a style, or while a run is white space on
 * the same background, and closes at each line's end. Token text is HTML-escaped, and colours are
 * written as hex by the same helper css_color uses.
 */
#include "render/highlight/styled_html.hpp"

#include <unordered_map>
#include <utility>

namespace quillmere::highlight {
namespace {

// Only these five characters change; every other byte passes through as it is, so UTF-8 sequences
// stay intact and the text can sit inside element content or a quoted attribute.
void append_escaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\'': out += "&#39;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
  }
}

// White space as Unicode defines it (what a run must consist of to join the open span).
bool is_white_space_only(std::string_view text) {
  // Works byte by byte: ASCII space and tab through carriage return pass at once, and any other
  // byte must begin one of the multibyte sequences below. Empty text counts as white space.
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0d)) continue;
    std::string_view rest = text.substr(i);
    static constexpr std::string_view wide_spaces[] = {
        "\xc2\x85", "\xc2\xa0", "\xe1\x9a\x80", "\xe2\x80\xa8", "\xe2\x80\xa9", "\xe2\x80\xaf", "\xe2\x81\x9f",
        "\xe3\x80\x80"};
    bool matched = false;
    for (auto space : wide_spaces) {
      if (rest.substr(0, space.size()) == space) {
        // One less than the sequence length, because the loop's own ++i steps over the last byte.
        i += space.size() - 1;
        matched = true;
        break;
      }
    }
    // U+2000 to U+200A
    if (!matched && rest.size() >= 3 && rest.substr(0, 2) == "\xe2\x80" &&
        static_cast<unsigned char>(rest[2]) >= 0x80 && static_cast<unsigned char>(rest[2]) <= 0x8a) {
      // Together with the loop's ++i, this skips all three bytes of the sequence.
      i += 2;
      matched = true;
    }
    // Any other byte, including a stray byte inside a longer character, makes the run count as not
    // white space.
    if (!matched) return false;
  }
  return true;
}

// High nibble first, in lowercase, so 0xa7 becomes "a7".
void append_hex(std::string& out, std::uint8_t byte) {
  static constexpr char digits[] = "0123456789abcdef";
  out.push_back(digits[byte >> 4]);
  out.push_back(digits[byte & 0xf]);
}

void append_css_color(std::string& out, const Color& color) {
  out.push_back('#');
  append_hex(out, color.red);
  append_hex(out, color.green);
  append_hex(out, color.blue);
  // Opaque colours give six digits; {0x12, 0x34, 0x56, 0x80} gives "#12345680".
  if (color.alpha != 0xff) append_hex(out, color.alpha);
}

void open_span(std::string& out, const Style& style, const Color& theme_background) {
  out += "<span style=\"";
  // The pre element already carries the theme background, so a span names a background only when
  // its own differs from it. The foreground is always written.
  if (style.background != theme_background) {
    out += "background-color:";
    append_css_color(out, style.background);
    out += ';';
  }
  if (style.font_style & FONT_UNDERLINE) out += "text-decoration:underline;";
  if (style.font_style & FONT_BOLD) out += "font-weight:bold;";
  if (style.font_style & FONT_ITALIC) out += "font-style:italic;";
  out += "color:";
  append_css_color(out, style.foreground);
  out += ";\">";
}

// Each scope path of the tokens styled once, from the style of the path around it. Most blocks
// hold a few dozen paths, which a short list finds faster than a hash map is built; a map takes
// the rest.
class StyleCache {
 public:
  explicit StyleCache(const Theme& theme) : theme_(theme) {}
  // A null scope means the path's root, which has the theme defaults. Entries are keyed by node
  // identity, so two equal paths built from different nodes are each styled separately.
  Style style(const ScopeNode* scope) {
    if (!scope) return theme_.defaults();
    for (const auto& [known, style] : first_) {
      if (known == scope) return style;
    }
    if (auto found = rest_.find(scope); found != rest_.end()) return found->second;
    // The recursive call styles and caches the parent path first, so every ancestor of a path is
    // styled once, however many tokens share it.
    const Style style = theme_.style_within(this->style(scope->parent.get()), *scope);
    // The first FIRST_PATHS paths go in the list, which is searched linearly. Later paths go in
    // the map, which is searched only after the list misses.
    if (first_.size() < FIRST_PATHS) {
      first_.emplace_back(scope, style);
    } else {
      rest_.emplace(scope, style);
    }
    return style;
  }

 private:
  static constexpr std::size_t FIRST_PATHS = 32;
  // Held by reference, so the theme must outlive the cache.
  const Theme& theme_;
  std::vector<std::pair<const ScopeNode*, Style>> first_;
  std::unordered_map<const ScopeNode*, Style> rest_;
};

}  // namespace

std::string css_color(const Color& color) {
  std::string out;
  append_css_color(out, color);
  return out;
}

std::string styled_html(const std::vector<std::string_view>& lines, const std::vector<std::vector<Token>>& tokens,
                        const Theme& theme) {
  // The span opener compares each run's background against this one to decide whether to write a
  // background.
  const Color& background = theme.defaults().background;
  std::string out = "<pre style=\"background-color:" + css_color(background) + ";\">\n";
  StyleCache styles(theme);
  for (std::size_t line = 0; line < lines.size(); ++line) {
    // Reset on every line, so no span crosses a line feed.
    std::optional<Style> open;
    // Each line but the last ends in a line feed, written in the line's last run.
    const bool feed = line + 1 < lines.size();
    const std::size_t size = lines[line].size();
    for (std::size_t i = 0; i < tokens[line].size(); ++i) {
      const Token& token = tokens[line][i];
      const bool with_feed = feed && i + 1 == tokens[line].size();
      // Offsets past the line's end are clamped to it. A token lying wholly beyond the line
      // becomes empty and is dropped, unless it must carry the feed.
      const std::size_t start = std::min(token.start, size);
      const std::size_t end = std::min(token.end, size);
      if (start >= end && !with_feed) continue;
      // The extra byte reads past the line's view into the same buffer. This relies on the line
      // feed following each line but the last.
      const std::string_view text(lines[line].data() + start, end - start + (with_feed ? 1 : 0));
      const Style style = styles.style(token.scopes.get());
      // A run joins the open span when its style is equal, or when it is only white space on the
      // same background. For example, a space between two tokens of the same style stays inside
      // their shared span.
      bool joins = open && (style == *open || (style.background == open->background && is_white_space_only(text)));
      if (!joins) {
        if (open) out += "</span>";
        open = style;
        open_span(out, style, background);
      }
      append_escaped(out, text);
    }
    if (open) out += "</span>";
    // A line without tokens has no run to carry its feed, so the feed is written on its own.
    if (feed && tokens[line].empty()) out += '\n';
  }
  out += "</pre>\n";
  return out;
}

}  // namespace quillmere::highlight
