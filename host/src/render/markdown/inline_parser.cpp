/*
 * Parses one leaf's inline text into a flat vector of Inline nodes with the root at index 0.
 * InlineParser scans the text once and dispatches on the bytes in special_characters; plain runs
 * become text nodes, and adjacent source ranges merge into one node. Delimiter runs and "[" or
 * "![" are appended as literal text nodes and also recorded on a linked delimiter list and a
 * bracket stack. A "]" may turn the nodes since its opener into a link, image or footnote
 * reference, resolving emphasis inside it first; all remaining emphasis is resolved at the end.
 * Text the parser rewrites goes into tree scratch and is addressed by TextRange with in_scratch
 * set.
 */
#include "render/markdown/inline_parser.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "render/markdown/html_syntax.hpp"
#include "render/markdown/link_syntax.hpp"
#include "render/markdown/unicode_tables.hpp"

namespace quillmere::markdown {

namespace {

// Bytes that end a plain text run; each one has its own case in run().
constexpr auto special_characters = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : std::string_view("\n\\`*_~[]!<&")) table[c] = true;
  return table;
}();

// One emphasis or strikethrough run. node is the text node holding its characters. previous and
// next link a doubly linked list kept inside delimiters_, and entries stay in the vector after
// they are unlinked. length shrinks as characters are used, while original_length feeds the rule
// of three.
struct Delimiter {
  std::int32_t node;
  std::int32_t previous;
  std::int32_t next;
  char character;
  bool can_open;
  bool can_close;
  std::uint32_t length;
  std::uint32_t original_length;
};

// previous_delimiter is the delimiter tail when the bracket was pushed, and it is the bottom used
// when a link resolves emphasis. bracket_after is set once a later bracket is pushed, which rules
// out the shortcut reference lookup.
struct Bracket {
  std::int32_t node;
  std::int32_t previous_delimiter;
  std::size_t label_begin;  // just after "[" or "!["
  bool image;
  bool active;
  bool bracket_after;
};

class InlineParser {
 public:
  // The tree is reused from leaf to leaf, so scratch and nodes are cleared here. nodes_ aliases
  // tree.nodes.
  InlineParser(const Document& document, std::string_view text, InlineTree& tree)
      : document_(document), text_(text), tree_(tree), nodes_(tree.nodes) {
    tree_.source = text;
    tree_.scratch.clear();
    nodes_.clear();
    nodes_.emplace_back().kind = InlineKind::root;
  }

  void run() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      switch (c) {
        case '\n': parse_line_end(); break;
        case '\\': parse_backslash(); break;
        case '`': parse_code_span(); break;
        case '*':
        case '_':
        case '~': parse_delimiter_run(); break;
        case '[': push_bracket(pos_, 1, false); break;
        case '!':
          if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '[') push_bracket(pos_, 2, true);
          else parse_text_run_from(pos_ + 1);
          break;
        case ']': parse_close_bracket(); break;
        case '<': parse_angle(); break;
        case '&': parse_character_reference(); break;
        default: parse_text_run(); break;
      }
    }
    // Resolves every delimiter still on the list, including those outside any link.
    process_emphasis(no_inline);
  }

 private:
  // The reference is invalidated by new_node, because emplace_back may reallocate. Callers create
  // nodes before taking references.
  Inline& node(std::int32_t index) { return nodes_[static_cast<std::size_t>(index)]; }

  std::int32_t new_node(InlineKind kind) {
    const auto index = static_cast<std::int32_t>(nodes_.size());
    nodes_.emplace_back().kind = kind;
    return index;
  }

  // Nodes are always appended under the root. Nesting arises only later, through wrap_siblings.
  // Clearing mergeable_text_ keeps later source text from merging across this node.
  std::int32_t append(InlineKind kind, TextRange text = {}) {
    const std::int32_t index = new_node(kind);
    node(index).text = text;
    append_child(0, index);
    mergeable_text_ = no_inline;
    return index;
  }

  void append_child(std::int32_t parent, std::int32_t child) {
    Inline& p = node(parent);
    node(child).parent = parent;
    node(child).previous = p.last_child;
    node(child).next = no_inline;
    if (p.last_child != no_inline) node(p.last_child).next = child;
    else p.first_child = child;
    p.last_child = child;
  }

  // Only unlinks the node from its parent. It stays in the vector with its own links unchanged.
  void remove_node(std::int32_t index) {
    Inline& n = node(index);
    Inline& p = node(n.parent);
    if (n.previous != no_inline) node(n.previous).next = n.next;
    else p.first_child = n.next;
    if (n.next != no_inline) node(n.next).previous = n.previous;
    else p.last_child = n.previous;
  }

  // Makes the siblings strictly between `after` and `before` (or to the end) children of `wrapper`,
  // which takes their place.
  void wrap_siblings(std::int32_t after, std::int32_t before, std::int32_t wrapper) {
    const std::int32_t parent = node(after).parent;
    const std::int32_t first = node(after).next;
    const std::int32_t last = before == no_inline ? node(parent).last_child : node(before).previous;
    Inline& w = node(wrapper);
    w.parent = parent;
    if (first != before && first != no_inline) {
      w.first_child = first;
      w.last_child = last;
      for (std::int32_t child = first;; child = node(child).next) {
        node(child).parent = wrapper;
        if (child == last) break;
      }
      node(first).previous = no_inline;
      node(last).next = no_inline;
    }
    node(after).next = wrapper;
    w.previous = after;
    w.next = before;
    if (before != no_inline) node(before).previous = wrapper;
    else node(parent).last_child = wrapper;
  }

  // Extends the last text node when it ends exactly where this range begins. For "abc!def", "abc"
  // is [0,3) and "!def" at [3,7) extends it to [0,7). Empty ranges are dropped.
  void add_source_text(std::size_t begin, std::size_t end) {
    if (begin == end) return;
    if (mergeable_text_ != no_inline && node(mergeable_text_).text.end == begin) {
      node(mergeable_text_).text.end = static_cast<std::uint32_t>(end);
      return;
    }
    append(InlineKind::text, {static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end), false});
    mergeable_text_ = node(0).last_child;
  }

  // Callers record scratch.size(), append to scratch, and then take the range from that mark to
  // the new end.
  TextRange scratch_range(std::size_t begin) const {
    return {static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(tree_.scratch.size()), true};
  }

  // A text run that starts with a character taken literally.
  void parse_text_run_from(std::size_t next) {
    const std::size_t begin = pos_;
    pos_ = next;
    while (pos_ < text_.size() && !special_characters[static_cast<unsigned char>(text_[pos_])]) ++pos_;
    add_source_text(begin, pos_);
  }

  void parse_text_run() {
    const std::size_t begin = pos_;
    while (pos_ < text_.size() && !special_characters[static_cast<unsigned char>(text_[pos_])]) ++pos_;
    add_source_text(begin, pos_);
  }

  void skip_leading_spaces() {
    while (pos_ < text_.size() && is_space_or_tab(text_[pos_])) ++pos_;
  }

  // Counts the spaces before the newline. They are trimmed only from a source text node that ends
  // at the newline; min stops end from passing begin. For "foo  \nbar", "foo  " becomes "foo" and
  // two spaces give a hard break, while fewer give a soft break. Leading spaces of the next line
  // are skipped.
  void parse_line_end() {
    std::size_t spaces = 0;
    while (spaces < pos_ && text_[pos_ - 1 - spaces] == ' ') ++spaces;
    const std::int32_t last = node(0).last_child;
    if (spaces > 0 && last != no_inline && node(last).kind == InlineKind::text && !node(last).text.in_scratch &&
        node(last).text.end == pos_) {
      TextRange& text = node(last).text;
      text.end -= static_cast<std::uint32_t>(std::min<std::size_t>(spaces, text.end - text.begin));
    }
    append(spaces >= 2 ? InlineKind::hard_break : InlineKind::soft_break);
    ++pos_;
    skip_leading_spaces();
  }

  // A backslash before a newline is a hard break. Before ASCII punctuation, only the punctuation
  // is kept as text, so it starts a new node because its range is not contiguous with the text
  // before it. Otherwise the backslash is literal, and that includes a backslash at the end of the
  // text.
  void parse_backslash() {
    const char next = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
    if (next == '\n') {
      append(InlineKind::hard_break);
      pos_ += 2;
      skip_leading_spaces();
    } else if (is_ascii_punctuation(next)) {
      add_source_text(pos_ + 1, pos_ + 2);
      pos_ += 2;
    } else {
      add_source_text(pos_, pos_ + 1);
      ++pos_;
    }
  }

  std::size_t backtick_run(std::size_t at) const {
    std::size_t end = at;
    while (end < text_.size() && text_[end] == '`') ++end;
    return end - at;
  }

  // Finds a run of exactly `length` backticks at or after `from`. Remembers where runs of each
  // length were last seen, so a text full of unmatched openers is scanned once.
  std::size_t find_closing_backticks(std::size_t from, std::size_t length) {
    if (scanned_all_backticks_ && (length >= last_backtick_run_.size() || last_backtick_run_[length] < from)) {
      return no_match;
    }
    for (std::size_t i = from; i < text_.size();) {
      const void* found = std::memchr(text_.data() + i, '`', text_.size() - i);
      if (found == nullptr) break;
      const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - text_.data());
      const std::size_t run = backtick_run(at);
      if (run >= last_backtick_run_.size()) last_backtick_run_.resize(run + 1, 0);
      // A later search may start before an earlier one ended: keep the last run ever seen.
      last_backtick_run_[run] = std::max(last_backtick_run_[run], static_cast<std::uint32_t>(at));
      // Runs of other lengths are skipped whole, so a shorter closer is never matched inside a
      // longer run.
      if (run == length) return at;
      i = at + run;
    }
    scanned_all_backticks_ = true;
    return no_match;
  }

  void parse_code_span() {
    const std::size_t length = backtick_run(pos_);
    const std::size_t content_begin = pos_ + length;
    const std::size_t close = find_closing_backticks(content_begin, length);
    // An unmatched opener becomes literal text as a whole run, so "```" is never read again as a
    // shorter opener.
    if (close == no_match) {
      add_source_text(pos_, content_begin);
      pos_ = content_begin;
      return;
    }
    std::string_view content = text_.substr(content_begin, close - content_begin);
    TextRange range{static_cast<std::uint32_t>(content_begin), static_cast<std::uint32_t>(close), false};
    if (content.find('\n') != std::string_view::npos) {
      const std::size_t begin = tree_.scratch.size();
      for (char c : content) tree_.scratch += c == '\n' ? ' ' : c;
      range = scratch_range(begin);
      content = tree_.view(range);
    }
    // One space is stripped from each end when both ends are spaces and the content is not all
    // spaces. For example, "`` a ``" gives "a". This works the same on source and scratch ranges,
    // because both are contiguous.
    if (content.size() >= 2 && content.front() == ' ' && content.back() == ' ' &&
        content.find_first_not_of(' ') != std::string_view::npos) {
      ++range.begin;
      --range.end;
    }
    append(InlineKind::code, range);
    pos_ = close + length;
  }

  // Applies the flanking rules, and the end of the text counts as a newline. In "foo*bar", both
  // neighbours are letters, so "*" is left- and right-flanking and can both open and close. "_"
  // there can do neither, and stays literal.
  void parse_delimiter_run() {
    const char c = text_[pos_];
    std::size_t end = pos_;
    while (end < text_.size() && text_[end] == c) ++end;
    const std::size_t length = end - pos_;
    const std::uint32_t before = code_point_before(text_, pos_);
    std::size_t ignored = 0;
    const std::uint32_t after = end < text_.size() ? decode_utf8(text_, end, ignored) : '\n';
    const bool before_space = is_unicode_whitespace(before), after_space = is_unicode_whitespace(after);
    const bool before_punct = is_unicode_punctuation(before), after_punct = is_unicode_punctuation(after);
    const bool left_flanking = !after_space && (!after_punct || before_space || before_punct);
    const bool right_flanking = !before_space && (!before_punct || after_space || after_punct);
    bool can_open = left_flanking, can_close = right_flanking;
    if (c != '*') {
      // Underscores and tildes do not open or close inside a word.
      can_open = left_flanking && (!right_flanking || before_punct);
      can_close = right_flanking && (!left_flanking || after_punct);
    }
    // Strikethrough takes exactly two tildes, as the reference renderer does.
    if ((c == '~' && length != 2) || (!can_open && !can_close)) {
      add_source_text(pos_, end);
      pos_ = end;
      return;
    }
    // The run is kept as a literal text node; apply_emphasis later trims the characters it uses
    // from this node.
    const std::int32_t text =
        append(InlineKind::text, {static_cast<std::uint32_t>(pos_), static_cast<std::uint32_t>(end), false});
    const auto index = static_cast<std::int32_t>(delimiters_.size());
    delimiters_.push_back({text, delimiter_tail_, no_inline, c, can_open, can_close, static_cast<std::uint32_t>(length),
                           static_cast<std::uint32_t>(length)});
    if (delimiter_tail_ != no_inline) delimiters_[static_cast<std::size_t>(delimiter_tail_)].next = index;
    delimiter_tail_ = index;
    pos_ = end;
  }

  Delimiter& delimiter(std::int32_t index) { return delimiters_[static_cast<std::size_t>(index)]; }

  // There is no head pointer: first_delimiter finds the head by walking previous links back from
  // delimiter_tail_.
  void remove_delimiter(std::int32_t index) {
    Delimiter& d = delimiter(index);
    if (d.previous != no_inline) delimiter(d.previous).next = d.next;
    if (d.next != no_inline) delimiter(d.next).previous = d.previous;
    else delimiter_tail_ = d.previous;
  }

  // Gives 18 slots: 3 characters, times whether the closer can open, times original_length % 3.
  // For example, a "_" closer that can open, with length 4, gets 1*6+3+1 = 10.
  static std::size_t opener_slot(const Delimiter& closer) {
    const std::size_t character = closer.character == '*' ? 0 : closer.character == '_' ? 1 : 2;
    return character * 6 + (closer.can_open ? 3 : 0) + closer.original_length % 3;
  }

  // Rule of three: if either side can both open and close, lengths summing to a multiple of 3 do
  // not match unless both are multiples of 3. In "*foo**bar*", "**" can open and close, and 1+2 =
  // 3, so the first "*" does not pair with it. Tildes need equal remaining lengths.
  bool delimiters_match(const Delimiter& opener, const Delimiter& closer) const {
    if (opener.character != closer.character || !opener.can_open) return false;
    if (closer.character == '~') return opener.length == closer.length;
    const bool odd_match = (closer.can_open || opener.can_close) &&
                           (opener.original_length + closer.original_length) % 3 == 0 &&
                           !(opener.original_length % 3 == 0 && closer.original_length % 3 == 0);
    return !odd_match;
  }

  // Resolves emphasis among the delimiters above `bottom`, then drops them from the stack.
  void process_emphasis(std::int32_t bottom) {
    std::array<std::int32_t, 18> openers_bottom;
    openers_bottom.fill(bottom);
    std::int32_t closer = bottom == no_inline ? first_delimiter() : delimiter(bottom).next;
    while (closer != no_inline) {
      Delimiter& c = delimiter(closer);
      if (!c.can_close) {
        closer = c.next;
        continue;
      }
      const std::size_t slot = opener_slot(c);
      std::int32_t opener = c.previous;
      // Searches back no further than bottom or the point an earlier failed search of the same
      // slot reached, so repeated failures stay linear.
      while (opener != bottom && opener != openers_bottom[slot] && !delimiters_match(delimiter(opener), c)) {
        opener = delimiter(opener).previous;
      }
      if (opener != bottom && opener != openers_bottom[slot]) {
        closer = apply_emphasis(opener, closer);
      } else {
        // Records how far this search went for later closers of this kind. A closer that cannot
        // open is unlinked and stays as literal text.
        openers_bottom[slot] = c.previous;
        const std::int32_t next = c.next;
        if (!c.can_open) remove_delimiter(closer);
        closer = next;
      }
    }
    // Everything above bottom leaves the list whether it matched or not; unmatched runs remain
    // literal text nodes.
    if (bottom == no_inline) {
      delimiter_tail_ = no_inline;
    } else {
      delimiter(bottom).next = no_inline;
      delimiter_tail_ = bottom;
    }
  }

  std::int32_t first_delimiter() {
    std::int32_t first = delimiter_tail_;
    while (first != no_inline && delimiter(first).previous != no_inline) first = delimiter(first).previous;
    return first;
  }

  // Wraps the inlines between a matched opener and closer; returns the next closer to look at.
  std::int32_t apply_emphasis(std::int32_t opener_index, std::int32_t closer_index) {
    Delimiter& opener = delimiter(opener_index);
    Delimiter& closer = delimiter(closer_index);
    const std::uint32_t used = opener.character == '~' ? 2 : (opener.length >= 2 && closer.length >= 2 ? 2 : 1);
    const InlineKind kind = opener.character == '~' ? InlineKind::strikethrough
                            : used == 2             ? InlineKind::strong
                                                    : InlineKind::emphasis;
    opener.length -= used;
    closer.length -= used;
    node(opener.node).text.end -= used;
    node(closer.node).text.begin += used;
    const std::int32_t wrapper = new_node(kind);
    wrap_siblings(opener.node, closer.node, wrapper);
    // Delimiters between the two can no longer match anything.
    opener.next = closer_index;
    closer.previous = opener_index;
    if (opener.length == 0) {
      remove_node(opener.node);
      remove_delimiter(opener_index);
    }
    if (closer.length == 0) {
      remove_node(closer.node);
      const std::int32_t next = closer.next;
      remove_delimiter(closer_index);
      return next;
    }
    // Characters remain on the closer, so the caller tries it again as a closer.
    return closer_index;
  }

  // The opener is kept as literal text so that it can stay if no link forms. The recorded
  // delimiter tail limits later emphasis resolution to the label's contents.
  void push_bracket(std::size_t at, std::size_t length, bool image) {
    const std::int32_t text =
        append(InlineKind::text, {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at + length), false});
    if (!brackets_.empty()) brackets_.back().bracket_after = true;
    brackets_.push_back({text, delimiter_tail_, at + length, image, true, false});
    pos_ = at + length;
  }

  // Reads "(" and an optional destination, then an optional title that must be preceded by
  // whitespace, then ")". One line end is allowed in each gap. "()" gives an empty destination. A
  // title that fails to scan is simply left out, and ")" is then required where it began. Scratch
  // and the output ranges are written only once ")" is found.
  bool parse_inline_link_tail(std::size_t at, TextRange& destination, TextRange& title, std::size_t& end) {
    if (at >= text_.size() || text_[at] != '(') return false;
    std::size_t p = skip_spaces_and_one_line_end(text_, at + 1);
    std::size_t inner_begin = p, inner_end = p;
    if (p < text_.size() && text_[p] != ')') {
      const std::size_t destination_end = scan_link_destination(text_, p, inner_begin, inner_end);
      if (destination_end == no_match) return false;
      p = destination_end;
    }
    std::size_t title_begin = 0, title_end = 0;
    const std::size_t title_start = skip_spaces_and_one_line_end(text_, p);
    if (title_start > p) {
      const std::size_t after_title = scan_link_title(text_, title_start);
      if (after_title != no_match) {
        title_begin = title_start + 1;
        title_end = after_title - 1;
        p = skip_spaces_and_one_line_end(text_, after_title);
      } else {
        p = title_start;
      }
    }
    if (p >= text_.size() || text_[p] != ')') return false;
    end = p + 1;
    std::size_t begin = tree_.scratch.size();
    append_unescaped(tree_.scratch, text_.substr(inner_begin, inner_end - inner_begin));
    destination = scratch_range(begin);
    begin = tree_.scratch.size();
    append_unescaped(tree_.scratch, text_.substr(title_begin, title_end - title_begin));
    title = scratch_range(begin);
    return true;
  }

  // Labels over 999 characters are rejected, which is the same bound as scan_link_label. The
  // normalized key is built in the reused label_key_, and a hit copies the destination and title
  // into scratch.
  bool lookup_reference(std::string_view label, TextRange& destination, TextRange& title) {
    if (label.size() > 999) return false;
    label_key_.clear();
    append_normalized_label(label_key_, label);
    const auto found = document_.references.find(label_key_);
    if (found == document_.references.end()) return false;
    std::size_t begin = tree_.scratch.size();
    tree_.scratch += found->second.destination;
    destination = scratch_range(begin);
    begin = tree_.scratch.size();
    tree_.scratch += found->second.title;
    title = scratch_range(begin);
    return true;
  }

  // Tries in order: an inline link, then a following full label, then the collapsed or shortcut
  // form using the bracketed text. The shortcut is tried only when no label follows and no bracket
  // was pushed after the opener. An undefined full label does not fall back to the shortcut. A
  // label is never "[]", because scan_link_label requires content, so "[]" takes the collapsed
  // path.
  void parse_close_bracket() {
    const std::size_t close = pos_;
    ++pos_;
    if (brackets_.empty()) {
      add_source_text(close, pos_);
      return;
    }
    const Bracket opener = brackets_.back();
    // A "[" deactivated by an inner link is discarded, and this "]" stays literal.
    if (!opener.active) {
      brackets_.pop_back();
      add_source_text(close, pos_);
      return;
    }
    TextRange destination, title;
    std::size_t end = pos_;
    bool is_link = parse_inline_link_tail(pos_, destination, title, end);
    bool before_link_label = false;
    if (!is_link) {
      const std::size_t label_end = scan_link_label(text_, pos_);
      before_link_label = label_end != no_match && text_[pos_ + 1] != '^';
      const bool collapsed = text_.substr(pos_, 2) == "[]";
      if (label_end != no_match) {
        is_link = lookup_reference(text_.substr(pos_ + 1, label_end - pos_ - 2), destination, title);
        end = label_end;
      } else if (!opener.bracket_after) {
        is_link = lookup_reference(text_.substr(opener.label_begin, close - opener.label_begin), destination, title);
        end = collapsed ? pos_ + 2 : pos_;
      }
    }
    if (is_link) {
      make_link(opener, destination, title);
      pos_ = end;
      return;
    }
    // As the reference renderer reads them: also after "!" (which is dropped), before another
    // footnote label or "[]" (which is dropped), never before a link label or with a bracket inside.
    const std::string_view label = text_.substr(opener.label_begin, close - opener.label_begin);
    // size > 1 requires at least one character after "^".
    if (!before_link_label && label.size() > 1 && label[0] == '^' && is_footnote_label(label.substr(1))) {
      make_footnote_reference(opener, close);
      if (text_.substr(pos_, 2) == "[]") pos_ += 2;
      return;
    }
    // With no link formed, both brackets remain literal text.
    brackets_.pop_back();
    add_source_text(close, pos_);
  }

  // Because "]" has not been appended, the siblings after the opener's text node are exactly the
  // label's inlines. They become the link's children, and the opener node is removed. Emphasis is
  // then resolved only inside the label, and earlier "[" openers are deactivated only for links,
  // since images may contain links.
  void make_link(const Bracket& opener, TextRange destination, TextRange title) {
    const std::int32_t link = new_node(opener.image ? InlineKind::image : InlineKind::link);
    node(link).destination = destination;
    node(link).title = title;
    wrap_siblings(opener.node, no_inline, link);
    remove_node(opener.node);
    // The last text node may now be inside the link, so later text must not extend it.
    mergeable_text_ = no_inline;
    process_emphasis(opener.previous_delimiter);
    brackets_.pop_back();
    if (!opener.image) deactivate_link_openers();
  }

  // Links may not contain links: every earlier "[" stops being a link opener.
  void deactivate_link_openers() {
    // Stops at the first "[" that is already inactive, since everything below it was deactivated
    // earlier. Image openers are skipped and stay active.
    for (auto it = brackets_.rbegin(); it != brackets_.rend(); ++it) {
      if (it->image) continue;
      if (!it->active) break;
      it->active = false;
    }
  }

  // The label runs from after "^" to the "]", with newlines turned into spaces in scratch. The
  // opener's own node is reused as the reference. Delimiters pushed after the bracket are cut from
  // the list without resolving any emphasis.
  void make_footnote_reference(const Bracket& opener, std::size_t close) {
    std::string_view label = text_.substr(opener.label_begin + 1, close - opener.label_begin - 1);
    TextRange range{static_cast<std::uint32_t>(opener.label_begin + 1), static_cast<std::uint32_t>(close), false};
    if (label.find('\n') != std::string_view::npos) {
      const std::size_t begin = tree_.scratch.size();
      for (char c : label) tree_.scratch += c == '\n' ? ' ' : c;
      range = scratch_range(begin);
    }
    // The label's own inlines are replaced by the reference.
    const std::int32_t parent = node(opener.node).parent;
    while (node(parent).last_child != opener.node) remove_node(node(parent).last_child);
    Inline& reference = node(opener.node);
    reference.kind = InlineKind::footnote_reference;
    reference.text = range;
    mergeable_text_ = no_inline;
    if (opener.previous_delimiter == no_inline) {
      delimiter_tail_ = no_inline;
    } else {
      delimiter(opener.previous_delimiter).next = no_inline;
      delimiter_tail_ = opener.previous_delimiter;
    }
    brackets_.pop_back();
    deactivate_link_openers();
  }

  // Tries an autolink first, then raw inline HTML kept as one node, and falls back to a literal
  // "<".
  void parse_angle() {
    const std::size_t end = scan_autolink(pos_);
    if (end != no_match) return;
    const std::size_t html_end = scan_inline_html(pos_);
    if (html_end != no_match) {
      append(InlineKind::html, {static_cast<std::uint32_t>(pos_), static_cast<std::uint32_t>(html_end), false});
      pos_ = html_end;
      return;
    }
    add_source_text(pos_, pos_ + 1);
    ++pos_;
  }

  // Adds an autolink at pos_ and moves past it, or returns no_match.
  std::size_t scan_autolink(std::size_t at) {
    // A URI needs a letter, then letters, digits, "+", "." or "-", for 2 to 32 characters in all,
    // then ":". After that come characters other than space, controls, "<" and ">" up to ">". If
    // the URI form fails, the email form is tried.
    std::size_t i = at + 1;
    const std::size_t scheme_begin = i;
    if (i < text_.size() && is_ascii_alpha(text_[i])) {
      ++i;
      while (i < text_.size() && i - scheme_begin < 32 &&
             (is_ascii_alpha(text_[i]) || is_ascii_digit(text_[i]) || text_[i] == '+' || text_[i] == '.' ||
              text_[i] == '-')) {
        ++i;
      }
      if (i - scheme_begin >= 2 && i < text_.size() && text_[i] == ':') {
        std::size_t j = i + 1;
        while (j < text_.size() && text_[j] != '>' && text_[j] != '<' && static_cast<unsigned char>(text_[j]) > ' ') ++j;
        if (j < text_.size() && text_[j] == '>') {
          add_autolink(at + 1, j, false);
          return pos_;
        }
      }
    }
    const std::size_t email_end = scan_email(at + 1);
    if (email_end != no_match) {
      add_autolink(at + 1, email_end, true);
      return pos_;
    }
    return no_match;
  }

  // Reads a local part of letters, digits and the listed symbols, then "@", then labels separated
  // by ".". Each label is 1 to 63 letters, digits or "-", and may not start or end with "-". A
  // longer label fails, because its 64th character is neither "." nor ">". Returns the index of
  // ">".
  std::size_t scan_email(std::size_t i) const {
    const std::size_t local_begin = i;
    static constexpr std::string_view local_extra = ".!#$%&'*+/=?^_`{|}~-";
    while (i < text_.size() &&
           (is_ascii_alpha(text_[i]) || is_ascii_digit(text_[i]) || local_extra.find(text_[i]) != std::string_view::npos)) {
      ++i;
    }
    if (i == local_begin || i >= text_.size() || text_[i] != '@') return no_match;
    ++i;
    while (true) {
      const std::size_t label_begin = i;
      while (i < text_.size() && i - label_begin < 63 && (is_ascii_alpha(text_[i]) || is_ascii_digit(text_[i]) || text_[i] == '-')) ++i;
      if (i == label_begin || text_[label_begin] == '-' || text_[i - 1] == '-') return no_match;
      if (i < text_.size() && text_[i] == '.') {
        ++i;
        continue;
      }
      return i < text_.size() && text_[i] == '>' ? i : no_match;
    }
  }

  // Emails get "mailto:" in the scratch destination. The link's text child is the raw source
  // range, and pos_ moves past ">".
  void add_autolink(std::size_t begin, std::size_t end, bool email) {
    const std::size_t scratch_begin = tree_.scratch.size();
    if (email) tree_.scratch += "mailto:";
    tree_.scratch.append(text_.substr(begin, end - begin));
    const std::int32_t link = append(InlineKind::link);
    node(link).destination = scratch_range(scratch_begin);
    const std::int32_t label = new_node(InlineKind::text);
    node(label).text = {static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end), false};
    append_child(link, label);
    pos_ = end + 1;
  }

  // Searches for `terminator`; a search that reached the end is remembered so that many
  // unclosed openers do not rescan the rest of the text.
  std::size_t find_terminator(std::size_t from, std::string_view terminator, bool& known_absent) const {
    if (known_absent) return no_match;
    const std::size_t found = text_.find(terminator, from);
    if (found == std::string_view::npos) {
      known_absent = true;
      return no_match;
    }
    return found + terminator.size();
  }

  std::size_t scan_inline_html(std::size_t at) {
    const std::string_view rest = text_.substr(at);
    // At least three characters are needed, which makes rest[1] and rest[2] valid below.
    if (rest.size() < 3) return no_match;
    if (rest.substr(0, 4) == "<!--") {
      // "<!-->" and "<!--->" are accepted as complete comments.
      if (rest.substr(0, 5) == "<!-->") return at + 5;
      if (rest.substr(0, 6) == "<!--->") return at + 6;
      return find_terminator(at + 4, "-->", no_comment_end_);
    }
    if (rest.substr(0, 9) == "<![CDATA[") return find_terminator(at + 9, "]]>", no_cdata_end_);
    if (rest[1] == '!' && is_ascii_alpha(rest[2])) return find_terminator(at + 2, ">", no_declaration_end_);
    if (rest[1] == '?') return find_terminator(at + 2, "?>", no_instruction_end_);
    if (rest[1] == '/') return scan_closing_tag(text_, at);
    return scan_open_tag(text_, at);
  }

  // A decoded reference is written to scratch as its own text node; append keeps later source text
  // from merging into it. If decoding fails, the "&" is literal.
  void parse_character_reference() {
    const std::size_t begin = tree_.scratch.size();
    const std::size_t length = decode_character_reference(text_, pos_, tree_.scratch);
    if (length == 0) {
      add_source_text(pos_, pos_ + 1);
      ++pos_;
      return;
    }
    append(InlineKind::text, scratch_range(begin));
    pos_ += length;
  }

  const Document& document_;
  std::string_view text_;
  InlineTree& tree_;
  std::vector<Inline>& nodes_;
  std::size_t pos_ = 0;
  // Index of the text node that the next contiguous source range may extend, or no_inline.
  std::int32_t mergeable_text_ = no_inline;
  std::vector<Delimiter> delimiters_;
  std::int32_t delimiter_tail_ = no_inline;
  std::vector<Bracket> brackets_;
  // Latest start offset seen for each backtick run length; see find_closing_backticks.
  std::vector<std::uint32_t> last_backtick_run_;
  bool scanned_all_backticks_ = false;
  bool no_comment_end_ = false;
  bool no_cdata_end_ = false;
  bool no_declaration_end_ = false;
  bool no_instruction_end_ = false;
  std::string label_key_;
};

}  // namespace

// Trailing spaces, tabs and newlines are removed, so the last line cannot end in a hard break;
// leading spaces and tabs are removed too. All source ranges are offsets into this trimmed view,
// which becomes tree.source.
void parse_inlines(const Document& document, std::string_view text, InlineTree& tree) {
  while (!text.empty() && (is_space_or_tab(text.back()) || text.back() == '\n')) text.remove_suffix(1);
  std::size_t start = 0;
  while (start < text.size() && is_space_or_tab(text[start])) ++start;
  text.remove_prefix(start);
  InlineParser(document, text, tree).run();
}

}  // namespace quillmere::markdown
