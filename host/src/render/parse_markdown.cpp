/*
 * Reports suspicious patterns to standard error without changing the text, renders the text to
 * HTML, then passes that HTML through code-block highlighting.
 */
#include "render/parse_markdown.hpp"

#include "render/highlight/highlight_code_blocks.hpp"
#include "render/markdown/render_html.hpp"
#include "render/suspicious_content.hpp"

namespace quillmere::render {

std::string parse_markdown(std::string_view markdown_content) {
  const std::string_view text = warn_suspicious_content(markdown_content);
  return highlight::highlight_code_blocks(markdown::render_html(text));
}

}  // namespace quillmere::render
