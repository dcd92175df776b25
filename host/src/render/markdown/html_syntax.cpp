/*
 * Recognizes raw HTML in Markdown lines. Tag scanners built from helpers for names, attributes and
 * white space measure complete open and closing tags. html_block_start picks one of seven HTML
 * block kinds by testing raw-text tags, comments, processing instructions, declarations, CDATA,
 * block tag names and then any lone complete tag, in that order. ends_html_block gives the end
 * test for the first five kinds.
 */
#include "render/markdown/html_syntax.hpp"

#include <array>

#include "render/markdown/link_syntax.hpp"

namespace quillmere::markdown {

namespace {

// Folds ASCII capitals only; other bytes, UTF-8 ones included, pass unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool starts_with_ignoring_case(std::string_view text, std::size_t pos, std::string_view word) {
  // Callers pass a pos no greater than text.size(); `word` must be lowercase because only the text
  // side is folded.
  if (text.size() - pos < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (lower(text[pos + i]) != word[i]) return false;
  }
  return true;
}

bool contains_ignoring_case(std::string_view text, std::string_view word) {
  for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
    if (starts_with_ignoring_case(text, i, word)) return true;
  }
  return false;
}

bool is_html_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::size_t skip_html_space(std::string_view text, std::size_t pos) {
  while (pos < text.size() && is_html_space(text[pos])) ++pos;
  return pos;
}

std::size_t scan_tag_name(std::string_view text, std::size_t pos) {
  // A name is an ASCII letter followed by letters, digits or hyphens: "h1" and "my-tag" match,
  // "1h" does not.
  if (pos >= text.size() || !is_ascii_alpha(text[pos])) return no_match;
  ++pos;
  while (pos < text.size() && (is_ascii_alpha(text[pos]) || is_ascii_digit(text[pos]) || text[pos] == '-')) ++pos;
  return pos;
}

std::size_t scan_attribute_value(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return no_match;
  const char quote = text[pos];
  // A quoted value may hold any byte, '>' and line ends included, up to the same quote; without
  // that quote the value fails.
  if (quote == '"' || quote == '\'') {
    const std::size_t close = text.find(quote, pos + 1);
    return close == std::string_view::npos ? no_match : close + 1;
  }
  const std::size_t begin = pos;
  while (pos < text.size()) {
    const char c = text[pos];
    if (is_html_space(c) || c == '"' || c == '\'' || c == '=' || c == '<' || c == '>' || c == '`') break;
    ++pos;
  }
  return pos == begin ? no_match : pos;
}

// One attribute with its leading white space, or no_match.
std::size_t scan_attribute(std::string_view text, std::size_t pos) {
  const std::size_t name = skip_html_space(text, pos);
  // At least one white-space byte must come before the name; otherwise the attribute list ends
  // here.
  if (name == pos || name >= text.size()) return no_match;
  const char first = text[name];
  if (!is_ascii_alpha(first) && first != '_' && first != ':') return no_match;
  std::size_t end = name + 1;
  while (end < text.size()) {
    const char c = text[end];
    if (!is_ascii_alpha(c) && !is_ascii_digit(c) && c != '_' && c != '.' && c != ':' && c != '-') break;
    ++end;
  }
  const std::size_t equals = skip_html_space(text, end);
  if (equals < text.size() && text[equals] == '=') {
    // When '=' follows, the value decides the result: a missing value gives no_match, which ends
    // the caller's attribute loop before this attribute.
    const std::size_t value = scan_attribute_value(text, skip_html_space(text, equals + 1));
    return value;
  }
  return end;
}

constexpr std::array<std::string_view, 62> block_tag_names = {
    "address", "article", "aside", "base", "basefont", "blockquote", "body", "caption", "center", "col",
    "colgroup", "dd", "details", "dialog", "dir", "div", "dl", "dt", "fieldset", "figcaption", "figure",
    "footer", "form", "frame", "frameset", "h1", "h2", "h3", "h4", "h5", "h6", "head", "header", "hr",
    "html", "iframe", "legend", "li", "link", "main", "menu", "menuitem", "nav", "noframes", "ol",
    "optgroup", "option", "p", "param", "search", "section", "summary", "table", "tbody", "td", "tfoot",
    "th", "thead", "title", "tr", "track", "ul"};

constexpr std::array<std::string_view, 4> raw_text_tag_names = {"pre", "script", "style", "textarea"};

bool rest_is_blank(std::string_view line, std::size_t pos) {
  for (; pos < line.size(); ++pos) {
    if (!is_space_or_tab(line[pos]) && !is_line_end(line[pos])) return false;
  }
  return true;
}

}  // namespace

std::size_t scan_open_tag(std::string_view text, std::size_t pos) {
  std::size_t end = scan_tag_name(text, pos + 1);
  if (end == no_match) return no_match;
  // Each attribute moves end forward; the first that fails leaves end after the last good one. "<a
  // href=\"x\">" ends at 12, just past '>'.
  for (std::size_t next; (next = scan_attribute(text, end)) != no_match;) end = next;
  end = skip_html_space(text, end);
  if (end < text.size() && text[end] == '/') ++end;
  return end < text.size() && text[end] == '>' ? end + 1 : no_match;
}

std::size_t scan_closing_tag(std::string_view text, std::size_t pos) {
  // `pos` is at '<', so the slash must be the very next byte, with no white space between them.
  if (pos + 1 >= text.size() || text[pos + 1] != '/') return no_match;
  std::size_t end = scan_tag_name(text, pos + 2);
  if (end == no_match) return no_match;
  end = skip_html_space(text, end);
  return end < text.size() && text[end] == '>' ? end + 1 : no_match;
}

int html_block_start(std::string_view line, std::size_t pos, bool interrupts_paragraph) {
  if (pos >= line.size() || line[pos] != '<') return 0;
  const std::size_t after = pos + 1;
  for (std::string_view name : raw_text_tag_names) {
    // A raw-text name must be followed by the end, a space, a tab, '>' or a line end, so
    // "<prefix>" does not open kind 1.
    if (starts_with_ignoring_case(line, after, name)) {
      const std::size_t end = after + name.size();
      if (end == line.size() || is_space_or_tab(line[end]) || line[end] == '>' || is_line_end(line[end])) return 1;
    }
  }
  // Kinds 2 to 5 are chosen by their leading bytes alone, without looking at the rest of the line.
  if (line.substr(after, 3) == "!--") return 2;
  if (line.substr(after, 1) == "?") return 3;
  if (line.substr(after, 8) == "![CDATA[") return 5;
  if (after + 1 < line.size() && line[after] == '!' && is_ascii_alpha(line[after + 1])) return 4;
  // A leading slash is skipped, so a block tag name opens kind 6 both as "<div>" and as "</div>".
  const std::size_t name_begin = after < line.size() && line[after] == '/' ? after + 1 : after;
  const std::size_t name_end = scan_tag_name(line, name_begin);
  if (name_end != no_match) {
    for (std::string_view name : block_tag_names) {
      // The length test keeps prefixes out: "<header>" must not match "head".
      if (name.size() == name_end - name_begin && starts_with_ignoring_case(line, name_begin, name)) {
        if (name_end == line.size() || is_space_or_tab(line[name_end]) || is_line_end(line[name_end]) ||
            line[name_end] == '>' || line.substr(name_end, 2) == "/>") {
          return 6;
        }
      }
    }
  }
  // Kind 7 cannot interrupt a paragraph, so a continuation line that is a lone inline tag stays in
  // the paragraph.
  if (interrupts_paragraph) return 0;
  const bool closing = name_begin != after;
  const std::size_t tag_end = closing ? scan_closing_tag(line, pos) : scan_open_tag(line, pos);
  // The whole line must be one complete tag followed only by blanks: "<span class=\"x\">"
  // qualifies, "<span>text" does not.
  if (tag_end == no_match || !rest_is_blank(line, tag_end)) return 0;
  // Raw-text elements open kind 1 only; their closing tags, like any other, start kind 7.
  if (!closing) {
    for (std::string_view name : raw_text_tag_names) {
      if (name.size() == name_end - name_begin && starts_with_ignoring_case(line, name_begin, name)) return 0;
    }
  }
  return 7;
}

bool ends_html_block(std::string_view line, int kind) {
  switch (kind) {
    case 1:
      // Any of the four end tags closes kind 1, whichever tag opened it, anywhere in the line.
      return contains_ignoring_case(line, "</pre>") || contains_ignoring_case(line, "</script>") ||
             contains_ignoring_case(line, "</style>") || contains_ignoring_case(line, "</textarea>");
    case 2: return line.find("-->") != std::string_view::npos;
    case 3: return line.find("?>") != std::string_view::npos;
    case 4: return line.find('>') != std::string_view::npos;
    case 5: return line.find("]]>") != std::string_view::npos;
    default: return false;
  }
}

}  // namespace quillmere::markdown
