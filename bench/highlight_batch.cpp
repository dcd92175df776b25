// Colours many HTML texts in one process for bench/highlight_identity.mjs: reads texts separated
// by NUL bytes on standard input and writes each one's coloured HTML, followed by a NUL byte.
// Each text is its own call, with its own document budget.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "render/highlight/highlight_code_blocks.hpp"

int main() {
  const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  for (std::size_t begin = 0; begin < input.size();) {
    std::size_t end = input.find('\0', begin);
    if (end == std::string::npos) end = input.size();
    const std::string html = quillmere::highlight::highlight_code_blocks(input.substr(begin, end - begin));
    std::fwrite(html.data(), 1, html.size(), stdout);
    std::fputc('\0', stdout);
    begin = end + 1;
  }
  return 0;
}
