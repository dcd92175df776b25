// Renders many Markdown texts in one process for bench/markdown_differential.mjs: reads texts
// separated by NUL bytes on standard input and writes each one's HTML, followed by a NUL byte.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "render/markdown/render_html.hpp"

int main() {
  const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  for (std::size_t begin = 0; begin < input.size();) {
    std::size_t end = input.find('\0', begin);
    if (end == std::string::npos) end = input.size();
    const std::string html = quillmere::markdown::render_html(std::string_view(input).substr(begin, end - begin));
    std::fwrite(html.data(), 1, html.size(), stdout);
    std::fputc('\0', stdout);
    begin = end + 1;
  }
  return 0;
}
