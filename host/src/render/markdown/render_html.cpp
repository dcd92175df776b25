#include "render/markdown/render_html.hpp"

#include "render/markdown/block_parser.hpp"
#include "render/markdown/html_writer.hpp"

namespace quillmere::markdown {

std::string render_html(std::string_view markdown) {
  // A byte-order mark starts many files written on Windows; only there is it no text.
  if (markdown.starts_with("\xEF\xBB\xBF")) markdown.remove_prefix(3);
  std::string html;
  // Typical documents give 1.3 to 1.6 bytes of HTML per byte of Markdown. Growing would copy the
  // whole output and, for a moment, hold it twice; room that is never written takes no memory.
  html.reserve(markdown.size() * 2 + 64);
  HtmlWriter writer(html);
  // Every link reference and footnote definition has "]:" after its label. Without one, no later
  // line changes how an earlier block is written, so blocks are written as they are finished and
  // the tree never holds the whole document.
  FinishedBlocks finished;
  if (markdown.find("]:") == std::string_view::npos) {
    finished = [&writer](const Document& document, std::int32_t first, std::int32_t stop) {
      writer.write(document, first, stop);
    };
  }
  const Document document = parse_blocks(markdown, finished);
  writer.write(document, document.blocks[0].first_child, no_block);
  return html;
}

}  // namespace quillmere::markdown
