// Renders many Markdown texts in one process for bench/markdown_differential.mjs: reads texts
// ended by NUL bytes on standard input and answers each one as soon as it is read with its HTML,
// followed by a NUL byte, so that one process serves a whole run.
#include <cstdio>
#include <iostream>
#include <string>

#include "render/markdown/render_html.hpp"

int main() {
  std::ios::sync_with_stdio(false);
  for (std::string text; std::getline(std::cin, text, '\0');) {
    const std::string html = quillmere::markdown::render_html(text);
    std::fwrite(html.data(), 1, html.size(), stdout);
    std::fputc('\0', stdout);
    std::fflush(stdout);
  }
  return 0;
}
