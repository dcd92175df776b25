// Throughput and peak memory of render_html on one file: prints "MB/s peak_rss_kb input_bytes".
// bench/markdown_bench.sh builds the corpus and sets the figures beside pulldown-cmark and cmark-gfm.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "render/markdown/render_html.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: markdown_bench FILE [RUNS]\n");
    return 2;
  }
  // Read at the file's size, so a growing buffer does not count in the peak memory.
  std::ifstream in(argv[1], std::ios::binary | std::ios::ate);
  std::string markdown(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(markdown.data(), static_cast<std::streamsize>(markdown.size()));
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  double best = 1e30;
  std::size_t html_size = 0;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const std::string html = quillmere::markdown::render_html(markdown);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    best = std::min(best, elapsed.count());
    html_size = html.size();
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%.1f %ld %zu %zu\n", static_cast<double>(markdown.size()) / 1e6 / best, usage.ru_maxrss, markdown.size(),
              html_size);
  return 0;
}
