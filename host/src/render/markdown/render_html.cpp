#include "render/markdown/render_html.hpp"

#include "render/markdown/block_parser.hpp"
#include "render/markdown/html_writer.hpp"

namespace quillmere::markdown {

std::string render_html(std::string_view markdown) {
  const Document document = parse_blocks(markdown);
  std::string html;
  // Typical documents give about 1.3 bytes of HTML per byte of Markdown; reserving a little more
  // avoids growing (and so copying) the whole output once at the end.
  html.reserve(markdown.size() + markdown.size() / 2 + 64);
  write_html(document, html);
  return html;
}

}  // namespace quillmere::markdown
