#include "render/markdown/block_parser.hpp"

#include <cstring>

#include "render/markdown/block_starts.hpp"
#include "render/markdown/html_syntax.hpp"
#include "render/markdown/link_syntax.hpp"
#include "render/markdown/reference_definitions.hpp"

namespace quillmere::markdown {

namespace {

constexpr int tab_stop = 4;
constexpr int code_indent = 4;
// Finished top-level blocks are handed over once the tree holds this many blocks.
constexpr std::size_t blocks_before_handing_over = 8192;

class BlockParser {
 public:
  BlockParser(std::string_view input, const FinishedBlocks& finished) : input_(input), finished_(finished) {
    document_.input = input;
    // About one block per 80 bytes in typical documents; more grow the vector.
    document_.blocks.reserve(finished ? blocks_before_handing_over * 2 : input.size() / 64 + 4);
    document_.blocks.emplace_back();
  }

  Document run() {
    std::size_t pos = 0;
    while (pos < input_.size()) {
      std::size_t end = pos;
      while (end < input_.size() && !is_line_end(input_[end])) ++end;
      std::size_t next = end;
      if (next < input_.size()) next += input_[next] == '\r' && next + 1 < input_.size() && input_[next + 1] == '\n' ? 2 : 1;
      process_line(input_.substr(pos, end - pos), input_.substr(end, next - end));
      pos = next;
      if (finished_ && document_.blocks.size() >= hand_over_at_) hand_over_finished_blocks();
    }
    while (tip_ != no_block) tip_ = finalize(tip_);
    return std::move(document_);
  }

 private:
  Block& block(std::int32_t index) { return document_.blocks[static_cast<std::size_t>(index)]; }

  // Between lines every top-level block but the last is finished. They are handed over, and the
  // last one's blocks move down to follow the document's own.
  void hand_over_finished_blocks() {
    std::vector<Block>& blocks = document_.blocks;
    const std::int32_t last = blocks[0].last_child;
    hand_over_at_ = blocks.size() + blocks_before_handing_over;
    if (last <= 1) return;
    finished_(document_, blocks[0].first_child, last);
    const std::int32_t shift = last - 1;
    const auto moved = [shift](std::int32_t& index) {
      if (index > shift) index -= shift;
    };
    for (std::size_t i = static_cast<std::size_t>(last); i < blocks.size(); ++i) {
      Block& b = blocks[i - static_cast<std::size_t>(shift)];
      b = blocks[i];
      moved(b.parent);
      moved(b.first_child);
      moved(b.last_child);
      moved(b.next);
      moved(b.previous);
    }
    blocks.resize(blocks.size() - static_cast<std::size_t>(shift));
    blocks[1].previous = no_block;
    blocks[0].first_child = blocks[0].last_child = 1;
    moved(tip_);
    moved(footnote_after_blank_);
    hand_over_at_ = blocks.size() + blocks_before_handing_over;
  }

  void set_line(std::string_view raw) {
    line_start_ = static_cast<std::size_t>(raw.data() - input_.data());
    line_in_input_ = std::memchr(raw.data(), 0, raw.size()) == nullptr;
    // NUL is replaced by U+FFFD before anything looks at the line.
    if (line_in_input_) {
      line_ = raw;
      return;
    }
    sanitized_.clear();
    for (char c : raw) {
      if (c == '\0') sanitized_ += "\xEF\xBF\xBD";
      else sanitized_ += c;
    }
    line_ = sanitized_;
  }

  char peek(std::size_t pos) const { return pos < line_.size() ? line_[pos] : '\n'; }

  // The scan is kept until the offset moves past it, so deep nesting does not rescan the indent.
  void find_first_nonspace() {
    if (first_nonspace_ > offset_) {
      indent_ = first_nonspace_column_ - column_;
      blank_ = first_nonspace_ >= line_.size();
      return;
    }
    first_nonspace_ = offset_;
    first_nonspace_column_ = column_;
    int chars_to_tab = tab_stop - (column_ % tab_stop);
    while (first_nonspace_ < line_.size()) {
      const char c = line_[first_nonspace_];
      if (c == ' ') {
        ++first_nonspace_;
        ++first_nonspace_column_;
        if (--chars_to_tab == 0) chars_to_tab = tab_stop;
      } else if (c == '\t') {
        ++first_nonspace_;
        first_nonspace_column_ += chars_to_tab;
        chars_to_tab = tab_stop;
      } else {
        break;
      }
    }
    indent_ = first_nonspace_column_ - column_;
    blank_ = first_nonspace_ >= line_.size();
  }

  // Moves by `count` characters, or by `count` columns when a tab may be split.
  void advance_offset(int count, bool columns) {
    while (count > 0 && offset_ < line_.size()) {
      if (line_[offset_] == '\t') {
        const int chars_to_tab = tab_stop - (column_ % tab_stop);
        if (columns) {
          partially_consumed_tab_ = chars_to_tab > count;
          const int chars_to_advance = std::min(count, chars_to_tab);
          column_ += chars_to_advance;
          if (!partially_consumed_tab_) ++offset_;
          count -= chars_to_advance;
        } else {
          partially_consumed_tab_ = false;
          column_ += chars_to_tab;
          ++offset_;
          --count;
        }
      } else {
        partially_consumed_tab_ = false;
        ++offset_;
        ++column_;
        --count;
      }
    }
  }

  void advance_to(std::size_t pos) { advance_offset(static_cast<int>(pos - offset_), false); }

  void process_line(std::string_view raw, std::string_view line_ending) {
    set_line(raw);
    line_ending_ = line_ending;
    offset_ = 0;
    column_ = 0;
    first_nonspace_ = 0;
    first_nonspace_column_ = 0;
    no_thematic_break_before_ = 0;
    blank_ = false;
    partially_consumed_tab_ = false;
    line_consumed_ = false;
    ++line_number_;

    bool all_matched = true;
    std::int32_t container = match_continuations(all_matched);
    if (container == no_block) {  // a closing code fence used up the line
      footnote_after_blank_ = no_block;
      return;
    }
    const std::int32_t last_matched = container;
    container = open_new_blocks(container, all_matched);
    add_text(container, last_matched);
    // The line that opens a definition with nothing after its label is no blank line in it.
    const Block& tip = block(tip_);
    const bool blank_in_definition = blank_ && tip.kind == BlockKind::footnote_definition && tip.start_line != line_number_;
    footnote_after_blank_ = blank_in_definition ? tip_ : no_block;
  }

  std::int32_t match_continuations(bool& all_matched) {
    std::int32_t container = 0;
    while (true) {
      const std::int32_t child = block(container).last_child;
      if (child == no_block || !block(child).open) break;
      container = child;
      find_first_nonspace();
      if (!continues(container)) {
        all_matched = false;
        container = block(container).parent;
        break;
      }
      if (closed_by_fence_) {
        closed_by_fence_ = false;
        block(container).end_line = line_number_;
        tip_ = finalize(container);
        return no_block;
      }
    }
    return container;
  }

  bool continues(std::int32_t index) {
    Block& b = block(index);
    switch (b.kind) {
      case BlockKind::block_quote:
        if (indent_ > 3 || peek(first_nonspace_) != '>') return false;
        advance_offset(indent_ + 1, true);
        if (is_space_or_tab(peek(offset_))) advance_offset(1, true);
        // A quote's own blank lines ("> ") never make a list loose.
        b.end_line = line_number_;
        return true;
      case BlockKind::item:
        // Blank before indented: an item may begin with one blank line only, however indented.
        if (blank_) {
          if (b.first_child == no_block) return false;
          advance_to(first_nonspace_);
          return true;
        }
        if (indent_ >= b.marker_offset + b.padding) {
          advance_offset(b.marker_offset + b.padding, true);
          return true;
        }
        return false;
      case BlockKind::list:
        return true;
      case BlockKind::footnote_definition:
        // As in the reference renderer, a blank line ends a definition only when it falls in
        // the definition itself, not in a list or a fence inside it.
        return blank_ || index != footnote_after_blank_;
      case BlockKind::code_block:
        if (is_fenced(b)) {
          if (indent_ <= 3 && is_closing_fence(line_, first_nonspace_, b.marker, static_cast<int>(b.number))) {
            closed_by_fence_ = true;
            return true;
          }
          for (int i = b.marker_offset; i > 0 && is_space_or_tab(peek(offset_)); --i) advance_offset(1, true);
          return true;
        }
        if (indent_ >= code_indent) {
          advance_offset(code_indent, true);
          return true;
        }
        if (blank_) {
          advance_to(first_nonspace_);
          return true;
        }
        return false;
      case BlockKind::html_block:
        return !(blank_ && (b.level == 6 || b.level == 7));
      case BlockKind::paragraph:
      case BlockKind::table:
        return !blank_;
      default:
        return false;
    }
  }

  std::int32_t open_new_blocks(std::int32_t container, bool all_matched) {
    const BlockKind tip_kind = block(tip_).kind;
    const bool tip_takes_lazy_lines = tip_kind == BlockKind::paragraph || tip_kind == BlockKind::table;
    const std::int32_t matched = container;
    while (block(container).kind != BlockKind::code_block && block(container).kind != BlockKind::html_block) {
      find_first_nonspace();
      const bool indented = indent_ >= code_indent;
      const std::size_t start = first_nonspace_;
      const BlockKind kind = block(container).kind;
      const char c = peek(start);
      // Only a line that opened no container yet may continue the paragraph lazily; in a new
      // block quote or item, indentation starts a code block.
      const bool maybe_lazy = tip_takes_lazy_lines && container == matched;
      // Table rows end only where a paragraph would be interrupted. A line that may continue a
      // paragraph lazily is paragraph text for the HTML rules too, whatever container it is in.
      const bool in_text = kind == BlockKind::paragraph || kind == BlockKind::table;
      const bool html_interrupts = in_text || (maybe_lazy && tip_kind == BlockKind::paragraph);
      int level = 0;
      ListMarker marker;
      if (!indented && c == '>') {
        advance_offset(static_cast<int>(start + 1 - offset_), false);
        if (is_space_or_tab(peek(offset_))) advance_offset(1, true);
        container = add_child(container, BlockKind::block_quote);
      } else if (!indented && (level = atx_heading_level(line_, start)) != 0) {
        container = add_child(container, BlockKind::heading);
        block(container).level = level;
        block(container).content = span_of_line_part(atx_heading_text(line_, start, level));
        advance_to(line_.size());
        line_consumed_ = true;
        break;
      } else if (!indented && (level = code_fence_length(line_, start)) != 0) {
        // In columns: a tab before the fence may be partly used up by the container.
        const int fence_offset = indent_;
        container = add_child(container, BlockKind::code_block);
        Block& code = block(container);
        code.marker = c;
        code.number = static_cast<std::uint32_t>(level);
        code.marker_offset = static_cast<std::uint8_t>(fence_offset);
        code.label = append_info(line_.substr(start + static_cast<std::size_t>(level)));
        advance_to(line_.size());
        line_consumed_ = true;
        break;
      } else if (!indented && (level = html_block_start(line_, start, html_interrupts)) != 0) {
        container = add_child(container, BlockKind::html_block);
        block(container).level = static_cast<std::uint8_t>(level);
        break;
      } else if (!indented && kind == BlockKind::paragraph && all_matched && becomes_table(container, start)) {
        // Before the setext check: the reference renderer reads "a|" over "---" as a table.
        advance_to(line_.size());
        line_consumed_ = true;
        break;
      } else if (!indented && kind == BlockKind::paragraph && all_matched &&
                 (level = setext_underline_level(line_, start)) != 0 && becomes_setext_heading(container, level)) {
        advance_to(line_.size());
        line_consumed_ = true;
        break;
      } else if (!indented && start >= no_thematic_break_before_ && is_thematic_break(line_, start, no_thematic_break_before_)) {
        container = add_child(container, BlockKind::thematic_break);
        advance_to(line_.size());
        line_consumed_ = true;
        break;
      } else if (!indented && !right_after_task_box(container) &&
                 (level = open_footnote_definition(container, start, maybe_lazy)) != no_block) {
        container = level;
      } else if (!indented && scan_list_marker(line_, start, in_text, marker)) {
        container = open_list_item(container, marker);
      } else if (indented && !maybe_lazy && !blank_) {
        advance_offset(code_indent, true);
        container = add_child(container, BlockKind::code_block);
        break;
      } else {
        break;
      }
    }
    return container;
  }

  // A footnote definition stands where it is written, in any container, and is written there,
  // as the reference renderer writes it after other content in a quote or an item. As there, it
  // never interrupts a paragraph, not even one in a container that did not continue, and a list
  // whose item did not continue is closed by one. The reference renderer reads link definitions
  // as soon as they end, so a paragraph of them only is no paragraph here: they are read first.
  // The new definition, or no_block.
  std::int32_t open_footnote_definition(std::int32_t container, std::size_t start, bool maybe_lazy) {
    std::size_t label_begin = 0, label_end = 0;
    const std::size_t after = scan_footnote_definition_start(line_, start, label_begin, label_end);
    if (after == no_match) return no_block;
    if (maybe_lazy && (block(tip_).kind != BlockKind::paragraph || resolve_reference_definitions(tip_))) return no_block;
    const Span label = span_of_line_part(line_.substr(label_begin, label_end - label_begin));
    // A definition line right after an empty definition starts the next one, as in cmark-gfm,
    // rather than nesting in it and taking in what follows up to a blank line.
    if (block(container).kind == BlockKind::footnote_definition && block(container).first_child == no_block) {
      container = finalize(container);
    }
    const std::int32_t definition = add_child(container, BlockKind::footnote_definition);
    block(definition).label = label;
    advance_to(after);
    return definition;
  }

  std::int32_t open_list_item(std::int32_t container, ListMarker marker) {
    advance_to(first_nonspace_ + marker.length);
    const std::size_t saved_offset = offset_;
    const int saved_column = column_;
    const bool saved_tab = partially_consumed_tab_;
    while (column_ - saved_column <= 5 && is_space_or_tab(peek(offset_))) advance_offset(1, true);
    const int spaces = column_ - saved_column;
    int padding = static_cast<int>(marker.length) + spaces;
    if (spaces >= 5 || spaces < 1 || offset_ >= line_.size()) {
      padding = static_cast<int>(marker.length) + 1;
      offset_ = saved_offset;
      column_ = saved_column;
      partially_consumed_tab_ = saved_tab;
      if (spaces > 0) advance_offset(1, true);
    }
    const Block& current = block(container);
    if (current.kind != BlockKind::list || current.ordered != marker.ordered || current.marker != marker.marker) {
      container = add_child(container, BlockKind::list);
      Block& list = block(container);
      list.ordered = marker.ordered;
      list.marker = marker.marker;
      list.number = marker.start_number;
    }
    container = add_child(container, BlockKind::item);
    Block& item = block(container);
    item.marker_offset = static_cast<std::uint8_t>(indent_);
    item.padding = static_cast<std::uint8_t>(padding);
    if (!blank_rest()) open_task_marker(container);
    return container;
  }

  // As in the reference renderer, the rest of a task box's line opens no footnote definition.
  bool right_after_task_box(std::int32_t container) {
    const std::int32_t last = block(container).last_child;
    return last != no_block && block(last).kind == BlockKind::task_marker && block(last).start_line == line_number_;
  }

  bool blank_rest() const {
    std::size_t pos = offset_;
    while (pos < line_.size() && is_space_or_tab(line_[pos])) ++pos;
    return pos >= line_.size();
  }

  // As in the reference renderer, a task box is a block of its own at the start of an item, and
  // the rest of its line is read as the item's content. A box with nothing after it leaves the
  // line counted as blank for every block opened on it, so what follows makes the lists around
  // it loose.
  void open_task_marker(std::int32_t item) {
    const std::size_t box = scan_task_marker(line_, offset_);
    if (box == no_match) return;
    const std::int32_t marker = add_child(item, BlockKind::task_marker);
    block(marker).marker = line_[box];
    block(marker).open = false;
    advance_to(box + 2);
    if (!blank_rest()) return;
    for (std::int32_t b = marker; block(b).start_line == line_number_; b = block(b).parent) {
      block(b).end_line = line_number_ - 1;
    }
  }

  bool becomes_setext_heading(std::int32_t paragraph, int level) {
    if (!resolve_reference_definitions(paragraph)) return false;
    Block& b = block(paragraph);
    b.kind = BlockKind::heading;
    b.level = static_cast<std::uint8_t>(level);
    b.end_line = line_number_;
    return true;
  }

  // A paragraph of one line becomes a table's header when this line is a matching delimiter row.
  // As in the reference renderer, the header needs a pipe that is not escaped, and a delimiter
  // row that starts with a pipe may not be indented.
  // Link definitions before the header line are read first, since the reference renderer reads
  // them as soon as they end.
  bool becomes_table(std::int32_t paragraph, std::size_t start) {
    if (start > offset_ && line_[start] == '|') return false;
    if (!scan_table_delimiter_row(line_, start, scratch_alignments_)) return false;
    if (!resolve_reference_definitions(paragraph)) return false;
    Block& b = block(paragraph);
    const std::string_view header = document_.view(b.content);
    if (header.find('\n') != header.size() - 1 || !has_unescaped_pipe(header)) return false;
    split_table_row(header, scratch_cells_);
    if (scratch_cells_.size() != scratch_alignments_.size()) return false;
    b.kind = BlockKind::table;
    b.end_line = line_number_;
    b.number = static_cast<std::uint32_t>(scratch_alignments_.size());
    b.first_alignment = static_cast<std::uint32_t>(document_.alignments.size());
    document_.alignments.insert(document_.alignments.end(), scratch_alignments_.begin(), scratch_alignments_.end());
    const Span header_span = b.content;
    b.content = {};
    const std::int32_t row = add_child(paragraph, BlockKind::table_row);
    block(row).content = header_span;
    block(row).open = false;
    return true;
  }

  void add_text(std::int32_t container, std::int32_t last_matched) {
    find_first_nonspace();
    if (tip_ != last_matched && container == last_matched && !blank_ &&
        block(tip_).kind == BlockKind::paragraph) {
      advance_to(first_nonspace_);
      add_line(tip_);
      return;
    }
    while (tip_ != last_matched) tip_ = finalize(tip_);
    tip_ = container;
    if (line_consumed_) return;
    Block& target = block(container);
    switch (target.kind) {
      case BlockKind::code_block:
        add_line(container);
        break;
      case BlockKind::html_block:
        add_line(container, true);
        if (target.level <= 5 && ends_html_block(line_.substr(offset_), target.level)) {
          tip_ = finalize(container);
        }
        break;
      case BlockKind::table:
        if (!blank_) add_table_row(container);
        break;
      case BlockKind::paragraph:
        if (!blank_) {
          advance_to(first_nonspace_);
          add_line(container);
        }
        break;
      case BlockKind::heading:
      case BlockKind::thematic_break:
        break;
      default:
        if (!blank_) {
          advance_to(first_nonspace_);
          tip_ = add_child(container, BlockKind::paragraph);
          add_line(tip_);
        }
    }
  }

  void add_table_row(std::int32_t table) {
    const std::int32_t row = add_child(table, BlockKind::table_row);
    add_line(row);
    block(row).open = false;
  }

  // Adds the rest of the line to a leaf. The leaf keeps pointing into the input while each line
  // starts where its text so far ends there and ends in a plain line feed.
  void add_line(std::int32_t index, bool keep_line_end = false) {
    Block& b = block(index);
    const std::size_t rest = offset_ < line_.size() ? line_.size() - offset_ : 0;
    const auto at = static_cast<std::uint32_t>(line_start_ + offset_);
    const bool ends_as_written = line_ending_ == "\n" || (line_ending_.empty() && keep_line_end);
    if (line_in_input_ && !partially_consumed_tab_ && ends_as_written && (b.content.empty() || b.content.end == at)) {
      if (b.content.empty()) b.content.begin = at;
      b.content.end = at + static_cast<std::uint32_t>(rest + line_ending_.size());
    } else {
      move_content_to_text(b);
      if (partially_consumed_tab_) {
        ++offset_;
        document_.text.append(static_cast<std::size_t>(tab_stop - (column_ % tab_stop)), ' ');
      }
      if (offset_ < line_.size()) document_.text.append(line_.substr(offset_));
      if (!keep_line_end || !line_ending_.empty()) document_.text += '\n';
      b.content.end = text_position();
    }
    // Trailing blank lines of indented code are no part of it; in a fence they are its text.
    if (!(blank_ && b.kind == BlockKind::code_block && !is_fenced(b))) b.end_line = line_number_;
  }

  // Copies a leaf's lines out of the input so that changed lines can follow them. The open leaf
  // is always the last to have written to Document::text, so its text there stays contiguous.
  void move_content_to_text(Block& b) {
    if (b.content.empty()) {
      b.content.begin = b.content.end = text_position();
    } else if (b.content.begin < input_.size()) {
      const std::string_view lines = document_.view(b.content);
      b.content.begin = text_position();
      document_.text.append(lines);
      b.content.end = text_position();
    }
  }

  std::uint32_t text_position() const { return static_cast<std::uint32_t>(input_.size() + document_.text.size()); }

  // A part of the current line, in the input unless the line had to be changed.
  Span span_of_line_part(std::string_view part) {
    if (line_in_input_) {
      const auto begin = static_cast<std::uint32_t>(part.data() - input_.data());
      return {begin, begin + static_cast<std::uint32_t>(part.size())};
    }
    const std::uint32_t begin = text_position();
    document_.text.append(part);
    return {begin, text_position()};
  }

  Span append_info(std::string_view info) {
    std::size_t begin = 0, end = info.size();
    while (begin < end && is_space_or_tab(info[begin])) ++begin;
    while (end > begin && is_space_or_tab(info[end - 1])) --end;
    const std::uint32_t span_begin = text_position();
    append_unescaped(document_.text, info.substr(begin, end - begin));
    return {span_begin, text_position()};
  }

  static bool can_contain(BlockKind parent, BlockKind child) {
    switch (parent) {
      case BlockKind::document:
      case BlockKind::block_quote:
      case BlockKind::footnote_definition:
        return child != BlockKind::item && child != BlockKind::table_row && child != BlockKind::task_marker;
      case BlockKind::item:
        return child != BlockKind::item && child != BlockKind::table_row;
      case BlockKind::list:
        return child == BlockKind::item;
      case BlockKind::table:
        return child == BlockKind::table_row;
      default:
        return false;
    }
  }

  std::int32_t add_child(std::int32_t parent, BlockKind kind) {
    while (!can_contain(block(parent).kind, kind)) parent = finalize(parent);
    const auto index = static_cast<std::int32_t>(document_.blocks.size());
    Block& child = document_.blocks.emplace_back();
    child.kind = kind;
    child.parent = parent;
    child.start_line = line_number_;
    child.end_line = line_number_;
    Block& p = block(parent);
    if (p.last_child != no_block) block(p.last_child).next = index;
    else p.first_child = index;
    child.previous = p.last_child;
    p.last_child = index;
    return index;
  }

  void remove_last_child(std::int32_t parent) {
    Block& p = block(parent);
    const std::int32_t removed = p.last_child;
    p.last_child = block(removed).previous;
    if (p.last_child == no_block) p.first_child = no_block;
    else block(p.last_child).next = no_block;
  }

  // Parses link reference definitions at the start of a paragraph; false when nothing is left.
  bool resolve_reference_definitions(std::int32_t paragraph) {
    Block& b = block(paragraph);
    if (b.content.empty()) return false;
    if (document_.view(b.content).front() != '[') return true;
    const std::size_t consumed =
        parse_reference_definitions(document_.view(b.content), document_.references, scratch_label_);
    b.content.begin += static_cast<std::uint32_t>(consumed);
    return !b.content.empty();
  }

  // Closes a block (and its open descendants) and returns its parent.
  std::int32_t finalize(std::int32_t index) {
    std::int32_t deepest = index;
    while (block(deepest).last_child != no_block && block(block(deepest).last_child).open) {
      deepest = block(deepest).last_child;
    }
    for (std::int32_t node = deepest; node != index; node = block(node).parent) close_block(node);
    const std::int32_t parent = block(index).parent;
    close_block(index);
    return parent;
  }

  void close_block(std::int32_t index) {
    Block& b = block(index);
    if (!b.open) return;
    b.open = false;
    if (b.last_child != no_block) b.end_line = std::max(b.end_line, block(b.last_child).end_line);
    switch (b.kind) {
      case BlockKind::paragraph:
        if (!resolve_reference_definitions(index)) {
          if (block(b.parent).kind == BlockKind::item) b.kind = BlockKind::reference_definitions;
          else remove_last_child(b.parent);
        }
        break;
      case BlockKind::code_block:
        if (!is_fenced(b)) trim_trailing_blank_lines(b);
        break;
      case BlockKind::list:
        b.tight = list_is_tight(b);
        break;
      default:
        break;
    }
  }

  void trim_trailing_blank_lines(Block& b) {
    const std::string_view text = document_.view(b.content);
    const std::size_t last = text.find_last_not_of(" \t\n");
    if (last == std::string_view::npos) {
      b.content.end = b.content.begin;
      return;
    }
    // Keep the line ending of the last line that has text.
    const std::size_t line_end = text.find('\n', last);
    b.content.end = b.content.begin + static_cast<std::uint32_t>(line_end == std::string_view::npos ? text.size() : line_end + 1);
  }

  // A blank line between two blocks: the next one does not start on the line after this one ends.
  bool followed_by_blank_line(const Block& b) {
    return b.next != no_block && block(b.next).start_line > b.end_line + 1;
  }

  bool list_is_tight(const Block& list) {
    for (std::int32_t item = list.first_child; item != no_block; item = block(item).next) {
      const Block& it = block(item);
      if (followed_by_blank_line(it)) return false;
      for (std::int32_t sub = it.first_child; sub != no_block; sub = block(sub).next) {
        if (followed_by_blank_line(block(sub))) return false;
      }
    }
    return true;
  }

  std::string_view input_;
  const FinishedBlocks& finished_;
  std::size_t hand_over_at_ = blocks_before_handing_over;
  Document document_;
  std::string sanitized_;
  std::string scratch_label_;
  std::vector<Alignment> scratch_alignments_;
  std::vector<std::string_view> scratch_cells_;
  std::string_view line_;
  std::size_t line_start_ = 0;  // where the line stands in the input
  bool line_in_input_ = true;   // false when NUL had to be replaced
  std::string_view line_ending_;
  std::size_t offset_ = 0;
  int column_ = 0;
  std::size_t first_nonspace_ = 0;
  int first_nonspace_column_ = 0;
  int indent_ = 0;
  bool blank_ = false;
  bool partially_consumed_tab_ = false;
  bool closed_by_fence_ = false;
  bool line_consumed_ = false;
  // A failed thematic-break scan stopped here; no start before it can succeed on this line.
  std::size_t no_thematic_break_before_ = 0;  // a block start took the whole line
  std::uint32_t line_number_ = 0;
  std::int32_t tip_ = 0;
  // The footnote definition that the last line, a blank one, fell into directly.
  std::int32_t footnote_after_blank_ = no_block;
};

}  // namespace

Document parse_blocks(std::string_view markdown, const FinishedBlocks& finished) {
  return BlockParser(markdown, finished).run();
}

}  // namespace quillmere::markdown
