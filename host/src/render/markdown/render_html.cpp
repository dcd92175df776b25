#include "render/markdown/render_html.hpp"

#include "render/markdown/block_parser.hpp"
#include "render/markdown/html_writer.hpp"

namespace quillmere::markdown {

std::string render_html(std::string_view markdown) {
  const Document document = parse_blocks(markdown);
  std::string html;
  html.reserve(markdown.size() + markdown.size() / 4 + 64);
  write_html(document, html);
  return html;
}

}  // namespace quillmere::markdown
