/*
 * Recognises the start of each Markdown block kind on one line: ATX headings, thematic breaks,
 * code fences, setext underlines, list markers, table delimiter rows, task boxes and footnote
 * definitions. Every scanner takes the line and the position of its first non-space character and
 * only reads the line; results come back as counts, levels, positions or out-parameters, with 0,
 * false or no_match for no match. The two table helpers work on a header row's text rather than a
 * raw line.
 */
#include "render/markdown/block_starts.hpp"

#include "render/markdown/link_syntax.hpp"

namespace quillmere::markdown {

namespace {

std::size_t skip_spaces(std::string_view line, std::size_t pos) {
  while (pos < line.size() && is_space_or_tab(line[pos])) ++pos;
  return pos;
}

std::size_t run_length(std::string_view line, std::size_t pos, char c) {
  std::size_t end = pos;
  while (end < line.size() && line[end] == c) ++end;
  return end - pos;
}

}  // namespace

int atx_heading_level(std::string_view line, std::size_t pos) {
  // Levels 1 to 6 count, and the run must end the line or be followed by a space or tab: "### x"
  // gives 3, while "#x" and seven hashes give 0.
  const std::size_t level = run_length(line, pos, '#');
  if (level == 0 || level > 6) return 0;
  const std::size_t after = pos + level;
  return after == line.size() || is_space_or_tab(line[after]) ? static_cast<int>(level) : 0;
}

std::string_view atx_heading_text(std::string_view line, std::size_t pos, int level) {
  std::size_t begin = skip_spaces(line, pos + static_cast<std::size_t>(level));
  std::size_t end = line.size();
  while (end > begin && is_space_or_tab(line[end - 1])) --end;
  // A closing sequence counts only when a space or the opening precedes it.
  std::size_t hashes = end;
  while (hashes > begin && line[hashes - 1] == '#') --hashes;
  // Content made only of hashes, as in "## ##", leaves the heading empty.
  if (hashes == begin) {
    end = begin;
  } else if (hashes < end && is_space_or_tab(line[hashes - 1])) {
    end = hashes;
    while (end > begin && is_space_or_tab(line[end - 1])) --end;
  }
  return line.substr(begin, end - begin);
}

bool is_thematic_break(std::string_view line, std::size_t pos, std::size_t& failed_at) {
  // The caller skips later starts before failed_at. Only the first marker character counts, and
  // any other non-space character fails the scan, so "-*-" fails at the '*' while "- - -" counts
  // 3.
  failed_at = pos;
  if (pos >= line.size()) return false;
  const char c = line[pos];
  if (c != '*' && c != '-' && c != '_') return false;
  int count = 0;
  for (std::size_t i = pos; i < line.size(); ++i) {
    if (line[i] == c) {
      ++count;
    } else if (!is_space_or_tab(line[i])) {
      failed_at = i;
      return false;
    }
  }
  return count >= 3;
}

int code_fence_length(std::string_view line, std::size_t pos) {
  if (pos >= line.size() || (line[pos] != '`' && line[pos] != '~')) return 0;
  const char c = line[pos];
  const std::size_t length = run_length(line, pos, c);
  if (length < 3) return 0;
  // A backtick fence with a backtick later on the line is no fence, so inline code such as
  // "```a```" stays text.
  if (c == '`' && line.find('`', pos + length) != std::string_view::npos) return 0;
  return static_cast<int>(length);
}

bool is_closing_fence(std::string_view line, std::size_t pos, char fence_char, int length) {
  const std::size_t run = run_length(line, pos, fence_char);
  return run >= static_cast<std::size_t>(length) && skip_spaces(line, pos + run) == line.size();
}

int setext_underline_level(std::string_view line, std::size_t pos) {
  if (pos >= line.size() || (line[pos] != '=' && line[pos] != '-')) return 0;
  const std::size_t run = run_length(line, pos, line[pos]);
  // Spaces inside the run end the match, so "- -" is no underline.
  if (skip_spaces(line, pos + run) != line.size()) return 0;
  return line[pos] == '=' ? 1 : 2;
}

bool scan_list_marker(std::string_view line, std::size_t pos, bool interrupts_paragraph, ListMarker& result) {
  if (pos >= line.size()) return false;
  std::size_t end = pos;
  const char c = line[pos];
  if (c == '-' || c == '+' || c == '*') {
    result = {false, c, 0, 1};
    end = pos + 1;
  } else {
    std::uint32_t number = 0;
    // At most nine digits, so the start number fits and browsers read it.
    while (end < line.size() && end - pos < 9 && is_ascii_digit(line[end])) {
      number = number * 10 + static_cast<std::uint32_t>(line[end] - '0');
      ++end;
    }
    if (end == pos || end >= line.size() || (line[end] != '.' && line[end] != ')')) return false;
    result = {true, line[end], number, end + 1 - pos};
    ++end;
    // Interrupting a paragraph needs an ordered list to start at 1 and any list to have content
    // after its marker.
    if (interrupts_paragraph && number != 1) return false;
  }
  if (end < line.size() && !is_space_or_tab(line[end])) return false;
  if (interrupts_paragraph && skip_spaces(line, end) == line.size()) return false;
  return true;
}

bool scan_table_delimiter_row(std::string_view line, std::size_t pos, std::vector<Alignment>& alignments) {
  // Spaces only: as in the reference renderer, a tab anywhere in the row makes it no delimiter row.
  const auto skip_blanks = [line](std::size_t at) {
    while (at < line.size() && line[at] == ' ') ++at;
    return at;
  };
  alignments.clear();
  std::size_t i = pos;
  // "| :-- | --: |" gives left, then right; the pipe after the last cell is followed by nothing
  // and ends the loop.
  if (i < line.size() && line[i] == '|') ++i;
  while (true) {
    i = skip_blanks(i);
    if (i == line.size()) break;
    const bool left = line[i] == ':';
    if (left) ++i;
    const std::size_t dashes = run_length(line, i, '-');
    if (dashes == 0) return false;
    i += dashes;
    const bool right = i < line.size() && line[i] == ':';
    if (right) ++i;
    alignments.push_back(left && right ? Alignment::center
                         : left        ? Alignment::left
                         : right       ? Alignment::right
                                       : Alignment::none);
    i = skip_blanks(i);
    if (i == line.size()) break;
    if (line[i] != '|') return false;
    ++i;
  }
  return !alignments.empty();
}

bool has_unescaped_pipe(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash makes the next character plain, so "a\|b" holds no pipe.
    if (text[i] == '\\') ++i;
    else if (text[i] == '|') return true;
  }
  return false;
}

void split_table_row(std::string_view row, std::vector<std::string_view>& cells) {
  cells.clear();
  std::size_t begin = skip_spaces(row, 0);
  std::size_t end = row.size();
  while (end > begin && (is_space_or_tab(row[end - 1]) || is_line_end(row[end - 1]))) --end;
  if (begin < end && row[begin] == '|') ++begin;
  if (begin == end) return;  // a lone pipe is a row without cells
  // A trailing pipe is dropped unless a backslash escapes it, or unless it is the same pipe as the
  // leading one. "| a | b |\n" splits into "a" and "b"; escapes stay in the cells.
  if (end > begin && row[end - 1] == '|' && (end < 2 || row[end - 2] != '\\' || end - 1 == begin)) --end;
  std::size_t cell = begin;
  for (std::size_t i = begin; i <= end; ++i) {
    if (i < end && row[i] == '\\' && i + 1 < end) {
      ++i;
    } else if (i == end || row[i] == '|') {
      std::size_t a = cell, b = i;
      while (a < b && is_space_or_tab(row[a])) ++a;
      while (b > a && is_space_or_tab(row[b - 1])) --b;
      cells.push_back(row.substr(a, b - a));
      cell = i + 1;
    }
  }
}

std::size_t scan_task_marker(std::string_view line, std::size_t pos) {
  for (int i = 0; i < 3 && pos < line.size() && line[pos] == ' '; ++i) ++pos;
  // The box needs a space or tab after its closing bracket, so "[x]" at the end of the line is no
  // task box.
  if (pos + 3 >= line.size() || line[pos] != '[' || line[pos + 2] != ']' || !is_space_or_tab(line[pos + 3])) {
    return no_match;
  }
  const char box = line[pos + 1];
  // The position of the box character: the parser reads the mark there and moves past the closing
  // bracket.
  return box == ' ' || box == 'x' || box == 'X' ? pos + 1 : no_match;
}

std::size_t scan_footnote_definition_start(std::string_view line, std::size_t pos, std::size_t& label_begin,
                                           std::size_t& label_end) {
  if (line.substr(pos, 2) != "[^") return no_match;
  // The first ']' closes the label, so a label never holds one. The result is the position just
  // after the colon.
  const std::size_t close = line.find(']', pos + 2);
  if (close == std::string_view::npos || close + 1 >= line.size() || line[close + 1] != ':' ||
      !is_footnote_label(line.substr(pos + 2, close - pos - 2))) {
    return no_match;
  }
  label_begin = pos + 2;
  label_end = close;
  return close + 2;
}

}  // namespace quillmere::markdown
