#include "render/markdown/reference_definitions.hpp"

#include "render/markdown/link_syntax.hpp"

namespace quillmere::markdown {

namespace {

// The position after the line ending if only spaces and tabs remain on the line, else no_match.
std::size_t end_of_blank_rest(std::string_view text, std::size_t pos) {
  while (pos < text.size() && is_space_or_tab(text[pos])) ++pos;
  if (pos == text.size()) return pos;
  return text[pos] == '\n' ? pos + 1 : no_match;
}

std::size_t parse_one(std::string_view text, std::size_t pos, std::unordered_map<std::string, LinkTarget>& references,
                      std::string& label) {
  const std::size_t label_end = scan_link_label(text, pos);
  if (label_end == no_match || label_end >= text.size() || text[label_end] != ':') return no_match;
  // Where no footnote definition may stand (after a task box), "[^label]:" still makes a link
  // definition, as in the reference renderer; it is never used, since "[^label]" is always a
  // footnote reference.
  const bool footnote_label = text[pos + 1] == '^' && is_footnote_label(text.substr(pos + 2, label_end - pos - 3));
  const std::size_t destination = skip_spaces_and_one_line_end(text, label_end + 1);
  std::size_t inner_begin = 0, inner_end = 0;
  const std::size_t destination_end = scan_link_destination(text, destination, inner_begin, inner_end);
  if (destination_end == no_match) return no_match;
  std::size_t end = no_match;
  std::size_t title_begin = 0, title_end = 0;
  const std::size_t title = skip_spaces_and_one_line_end(text, destination_end);
  if (title > destination_end) {
    const std::size_t after_title = scan_link_title(text, title);
    if (after_title != no_match && (end = end_of_blank_rest(text, after_title)) != no_match) {
      title_begin = title + 1;
      title_end = after_title - 1;
    }
  }
  if (end == no_match) end = end_of_blank_rest(text, destination_end);
  if (end == no_match) return no_match;
  if (footnote_label) return end;
  label.clear();
  append_normalized_label(label, text.substr(pos + 1, label_end - pos - 2));
  if (references.find(label) == references.end()) {
    LinkTarget& target = references[label];
    append_unescaped(target.destination, text.substr(inner_begin, inner_end - inner_begin));
    append_unescaped(target.title, text.substr(title_begin, title_end - title_begin));
  }
  return end;
}

}  // namespace

std::size_t parse_reference_definitions(std::string_view text, std::unordered_map<std::string, LinkTarget>& references,
                                        std::string& scratch_label) {
  std::size_t pos = 0;
  while (true) {
    std::size_t start = pos;
    while (start < text.size() && is_space_or_tab(text[start])) ++start;
    if (start >= text.size() || text[start] != '[') break;
    const std::size_t end = parse_one(text, start, references, scratch_label);
    if (end == no_match) break;
    pos = end;
  }
  return pos;
}

}  // namespace quillmere::markdown
