/*
 * Writes the block tree as HTML into a caller's string. BlockWriter walks each block tree without
 * recursion, writing openings on the way down and closings on the way back up. Leaf text goes
 * through parse_inlines into a reused inline tree, which is walked the same way. Footnote labels
 * are numbered by first appearance, whether in a reference or a definition, and the numbering
 * carries across write calls on the same writer. HtmlWriter only forwards to a BlockWriter it
 * holds on the heap.
 */
#include "render/markdown/html_writer.hpp"

#include <unordered_map>
#include <vector>

#include "render/markdown/block_starts.hpp"
#include "render/markdown/html_escape.hpp"
#include "render/markdown/inline_parser.hpp"
#include "render/markdown/link_syntax.hpp"

namespace quillmere::markdown {

class BlockWriter {
 public:
  explicit BlockWriter(std::string& out) : out_(out) {}

  void write(const Document& document, std::int32_t first, std::int32_t stop) {
    document_ = &document;
    // Walks the siblings from `first` until `stop`; a stop of no_block writes the rest of the
    // chain.
    for (std::int32_t top = first; top != stop; top = block(top).next) write_tree(top);
  }

 private:
  const Block& block(std::int32_t index) const { return document_->blocks[static_cast<std::size_t>(index)]; }

  void write_tree(std::int32_t root) {
    // Pre-order walk: descend while enter asks for children, otherwise close the block and climb
    // to the next sibling.
    std::int32_t current = root;
    while (true) {
      const Block& b = block(current);
      // A container whose enter returns true but that has no children is closed at once, giving
      // "<li></li>" for an empty item.
      if (enter(b) && b.first_child != no_block) {
        current = b.first_child;
        continue;
      }
      leave(b);
      // Climb until a block has a next sibling, closing each container on the way.
      while (current != root && block(current).next == no_block) {
        current = block(current).parent;
        leave(block(current));
      }
      // Reaching root means its whole subtree is written; the root's own siblings are handled by
      // write.
      if (current == root) return;
      current = block(current).next;
    }
  }

  void fresh_line() {
    // Adds a line break only when the output does not already end in one, so blocks start on their
    // own line without blank lines between them.
    if (!out_.empty() && out_.back() != '\n') out_ += '\n';
  }

  bool in_tight_list(const Block& b) const {
    // Only a paragraph directly inside an item counts; that item's parent is its list, whose tight
    // flag decides.
    if (b.parent == no_block || block(b.parent).kind != BlockKind::item) return false;
    return block(block(b.parent).parent).tight;
  }

  // As the reference renderer does, a label's runs of white space count as one space.
  void write_footnote_label(std::string_view label) {
    footnote_label_.clear();
    for (std::size_t i = 0; i < label.size(); ++i) {
      const bool space = is_space_or_tab(label[i]) || label[i] == '\n';
      // Runs of spaces, tabs and line feeds collapse to one space: "a \t\nb" becomes "a b".
      if (space && i > 0 && (is_space_or_tab(label[i - 1]) || label[i - 1] == '\n')) continue;
      footnote_label_ += space ? ' ' : label[i];
    }
    // The normalized label stays in footnote_label_ for footnote_number, which must be called
    // right after this.
    append_escaped_text(out_, footnote_label_);
  }

  // The number of the label last written.
  std::size_t footnote_number() {
    // try_emplace keeps an existing number, so labels "a", "b", "a" get 1, 2, 1; a new label gets
    // the current count plus one.
    const auto [it, inserted] = footnote_numbers_.try_emplace(footnote_label_, footnote_numbers_.size() + 1);
    return it->second;
  }

  // Writes a block's opening; returns whether its children are to be walked.
  bool enter(const Block& b) {
    switch (b.kind) {
      case BlockKind::block_quote:
        fresh_line();
        out_ += "<blockquote>\n";
        return true;
      case BlockKind::list:
        fresh_line();
        if (!b.ordered) {
          out_ += "<ul>\n";
        } else if (b.number == 1) {
          out_ += "<ol>\n";
        } else {
          out_ += "<ol start=\"";
          out_ += std::to_string(b.number);
          out_ += "\">\n";
        }
        return true;
      case BlockKind::item:
        fresh_line();
        out_ += "<li>";
        return true;
      case BlockKind::task_marker:
        // No fresh_line here: the checkbox follows "<li>" directly on the same line.
        out_ += b.marker == ' ' ? "<input disabled=\"\" type=\"checkbox\"/>\n"
                                : "<input disabled=\"\" type=\"checkbox\" checked=\"\"/>\n";
        return false;
      case BlockKind::footnote_definition:
        fresh_line();
        out_ += "<div class=\"footnote-definition\" id=\"";
        write_footnote_label(document_->view(b.label));
        out_ += "\"><sup class=\"footnote-definition-label\">";
        out_ += std::to_string(footnote_number());
        out_ += "</sup>";
        return true;
      case BlockKind::paragraph:
        write_paragraph(b);
        return false;
      case BlockKind::heading:
        fresh_line();
        out_ += "<h";
        // A single digit is written, which holds while heading levels stay between 1 and 6.
        out_ += static_cast<char>('0' + b.level);
        out_ += '>';
        write_inlines(document_->view(b.content));
        out_ += "</h";
        out_ += static_cast<char>('0' + b.level);
        out_ += ">\n";
        return false;
      case BlockKind::thematic_break:
        fresh_line();
        out_ += "<hr />\n";
        return false;
      case BlockKind::code_block:
        write_code_block(b);
        return false;
      case BlockKind::html_block:
        fresh_line();
        // HTML block content is copied without escaping.
        out_ += document_->view(b.content);
        return false;
      case BlockKind::table:
        write_table(b);
        return false;
      default:
        return false;
    }
  }

  void leave(const Block& b) {
    switch (b.kind) {
      case BlockKind::block_quote: out_ += "</blockquote>\n"; break;
      case BlockKind::list: out_ += b.ordered ? "</ol>\n" : "</ul>\n"; break;
      case BlockKind::item: out_ += "</li>\n"; break;
      case BlockKind::footnote_definition: out_ += "</div>\n"; break;
      default: break;
    }
  }

  void write_paragraph(const Block& b) {
    // In a tight list the paragraph's inlines go straight into the item, with no <p> wrapper.
    if (in_tight_list(b)) {
      write_inlines(document_->view(b.content));
      return;
    }
    fresh_line();
    out_ += "<p>";
    write_inlines(document_->view(b.content));
    out_ += "</p>\n";
  }

  void write_code_block(const Block& b) {
    fresh_line();
    const std::string_view info = document_->view(b.label);
    if (info.empty()) {
      out_ += "<pre><code>";
    } else {
      out_ += "<pre><code class=\"language-";
      // Only the info string's first word becomes the class: "rust ignore" gives "language-rust".
      append_escaped_text(out_, info.substr(0, info.find(' ')));
      out_ += "\">";
    }
    append_escaped_text(out_, document_->view(b.content));
    out_ += "</code></pre>\n";
  }

  // As the reference renderer writes it, a table starts where the last block left off, right
  // after "<li>" or a footnote's label when it comes first in them.
  void write_table(const Block& table) {
    out_ += "<table>";
    for (std::int32_t row = table.first_child; row != no_block; row = block(row).next) {
      const bool header = row == table.first_child;
      out_ += header ? "<thead><tr>" : "<tr>";
      // cells_ is reused across rows; its views point into the document's text.
      split_table_row(document_->view(block(row).content), cells_);
      for (std::uint32_t column = 0; column < table.number; ++column) {
        // Each row writes exactly the table's column count: missing cells are written empty and
        // extra cells are dropped.
        write_table_cell(header, document_->alignments[table.first_alignment + column],
                         column < cells_.size() ? cells_[column] : std::string_view());
      }
      // The body opens right after the header row, so a table with only a header still writes an
      // empty tbody.
      out_ += header ? "</tr></thead><tbody>\n" : "</tr>\n";
    }
    out_ += "</tbody></table>\n";
  }

  void write_table_cell(bool header, Alignment alignment, std::string_view cell) {
    out_ += header ? "<th" : "<td";
    switch (alignment) {
      case Alignment::left: out_ += " style=\"text-align: left\""; break;
      case Alignment::center: out_ += " style=\"text-align: center\""; break;
      case Alignment::right: out_ += " style=\"text-align: right\""; break;
      case Alignment::none: break;
    }
    out_ += '>';
    // A pipe escaped with a backslash belongs to the cell, even inside code.
    if (cell.find("\\|") == std::string_view::npos) {
      write_inlines(cell);
    } else {
      cell_text_.clear();
      for (std::size_t i = 0; i < cell.size(); ++i) {
        // Drops the backslash before each pipe: "a \| b" becomes "a | b".
        if (cell[i] == '\\' && i + 1 < cell.size() && cell[i + 1] == '|') continue;
        cell_text_ += cell[i];
      }
      write_inlines(cell_text_);
    }
    out_ += header ? "</th>" : "</td>";
  }

  void write_inlines(std::string_view text) {
    // The tree is rebuilt on each call; node 0 is the root whose children are walked.
    parse_inlines(*document_, text, tree_);
    const std::vector<Inline>& nodes = tree_.nodes;
    std::int32_t current = nodes[0].first_child;
    while (current != no_inline) {
      const Inline& n = nodes[static_cast<std::size_t>(current)];
      if (enter_inline(n) && n.first_child != no_inline) {
        current = n.first_child;
        continue;
      }
      leave_inline(n);
      while (nodes[static_cast<std::size_t>(current)].next == no_inline) {
        current = nodes[static_cast<std::size_t>(current)].parent;
        // Climbing back to the root means every node is done; the root itself is never entered or
        // left.
        if (current == 0) return;
        leave_inline(nodes[static_cast<std::size_t>(current)]);
      }
      current = nodes[static_cast<std::size_t>(current)].next;
    }
  }

  bool enter_inline(const Inline& n) {
    switch (n.kind) {
      case InlineKind::text: append_escaped_text(out_, tree_.view(n.text)); return false;
      case InlineKind::soft_break: out_ += '\n'; return false;
      case InlineKind::hard_break: out_ += "<br />\n"; return false;
      case InlineKind::code:
        out_ += "<code>";
        append_escaped_text(out_, tree_.view(n.text));
        out_ += "</code>";
        return false;
      // Raw inline HTML is copied without escaping.
      case InlineKind::html: out_ += tree_.view(n.text); return false;
      case InlineKind::emphasis: out_ += "<em>"; return true;
      case InlineKind::strong: out_ += "<strong>"; return true;
      case InlineKind::strikethrough: out_ += "<del>"; return true;
      case InlineKind::link:
        out_ += "<a href=\"";
        append_escaped_href(out_, tree_.view(n.destination));
        if (n.title.begin != n.title.end) {
          out_ += "\" title=\"";
          append_escaped_text(out_, tree_.view(n.title));
        }
        out_ += "\">";
        return true;
      case InlineKind::image:
        write_image(n);
        return false;
      case InlineKind::footnote_reference:
        out_ += "<sup class=\"footnote-reference\"><a href=\"#";
        // References and definitions share write_footnote_label, so the href target and the number
        // match the definition's id and number.
        write_footnote_label(tree_.view(n.text));
        out_ += "\">";
        out_ += std::to_string(footnote_number());
        out_ += "</a></sup>";
        return false;
      default: return false;
    }
  }

  void leave_inline(const Inline& n) {
    switch (n.kind) {
      case InlineKind::emphasis: out_ += "</em>"; break;
      case InlineKind::strong: out_ += "</strong>"; break;
      case InlineKind::strikethrough: out_ += "</del>"; break;
      case InlineKind::link: out_ += "</a>"; break;
      default: break;
    }
  }

  void write_image(const Inline& image) {
    out_ += "<img src=\"";
    append_escaped_href(out_, tree_.view(image.destination));
    out_ += "\" alt=\"";
    // The alt attribute gets the description's text without markup, so emphasis or links inside it
    // are flattened.
    write_plain_text(image);
    if (image.title.begin != image.title.end) {
      out_ += "\" title=\"";
      append_escaped_text(out_, tree_.view(image.title));
    }
    out_ += "\" />";
  }

  // The description of an image: the text of its inlines without markup.
  void write_plain_text(const Inline& root) {
    const std::vector<Inline>& nodes = tree_.nodes;
    std::int32_t current = root.first_child;
    if (current == no_inline) return;
    // stop is the image's own index, read as its first child's parent, so the climb ends on
    // returning to the image; a root without a parent stops at node 0.
    const std::int32_t stop = root.parent == no_inline ? 0 : nodes[static_cast<std::size_t>(root.first_child)].parent;
    while (true) {
      const Inline& n = nodes[static_cast<std::size_t>(current)];
      switch (n.kind) {
        case InlineKind::text:
        case InlineKind::code:
        case InlineKind::html: append_escaped_text(out_, tree_.view(n.text)); break;
        case InlineKind::soft_break:
        // Breaks become spaces so the alt text stays on one line.
        case InlineKind::hard_break: out_ += ' '; break;
        case InlineKind::footnote_reference:
          // A footnote reference keeps its label in brackets, as "[note]".
          out_ += '[';
          append_escaped_text(out_, tree_.view(n.text));
          out_ += ']';
          break;
        default: break;
      }
      if (n.first_child != no_inline) {
        current = n.first_child;
        continue;
      }
      while (nodes[static_cast<std::size_t>(current)].next == no_inline) {
        current = nodes[static_cast<std::size_t>(current)].parent;
        if (current == stop) return;
      }
      current = nodes[static_cast<std::size_t>(current)].next;
    }
  }

  const Document* document_ = nullptr;
  std::string& out_;
  InlineTree tree_;
  std::vector<std::string_view> cells_;
  std::string cell_text_;
  std::string footnote_label_;
  // Maps each normalized label to its number; it is never cleared, so numbers carry across write
  // calls.
  std::unordered_map<std::string, std::size_t> footnote_numbers_;
};

HtmlWriter::HtmlWriter(std::string& out) : writer_(std::make_unique<BlockWriter>(out)) {}

HtmlWriter::~HtmlWriter() = default;

void HtmlWriter::write(const Document& document, std::int32_t first, std::int32_t stop) {
  writer_->write(document, first, stop);
}

}  // namespace quillmere::markdown
