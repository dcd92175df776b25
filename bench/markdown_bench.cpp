// Throughput and peak memory of render_html on one file, then the throughput of the whole
// parse_markdown (warnings and highlighting too): prints
// "render_html_MB/s peak_rss_kb input_bytes html_bytes parse_markdown_MB/s".
// bench/markdown_bench.sh builds the corpus and sets the figures beside pulldown-cmark and cmark-gfm.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "render/markdown/render_html.hpp"
#include "render/parse_markdown.hpp"

namespace {

template <typename Run>
double best_seconds(int runs, Run run) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    best = std::min(best, elapsed.count());
  }
  return best;
}

}  // namespace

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
  std::size_t html_size = 0;
  const double render_seconds = best_seconds(runs, [&] { html_size = quillmere::markdown::render_html(markdown).size(); });
  // Measured before parse_markdown runs, so its buffers do not count in render_html's peak.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double parse_seconds = best_seconds(runs, [&] { quillmere::render::parse_markdown(markdown); });
  const double megabytes = static_cast<double>(markdown.size()) / 1e6;
  std::printf("%.1f %ld %zu %zu %.1f\n", megabytes / render_seconds, usage.ru_maxrss, markdown.size(), html_size,
              megabytes / parse_seconds);
  return 0;
}
