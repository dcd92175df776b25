// Time per parse of typical links (bench/url_links.txt); bench/url.sh puts it beside node's URL.

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "util/url.hpp"

namespace {

// Reads one link per line from the file named by QUILLMERE_URL_LINKS and skips empty lines. A
// missing or unreadable file gives an empty list, which the benchmark then reports as an error.
std::vector<std::string> read_links() {
  std::vector<std::string> links;
  std::ifstream file(QUILLMERE_URL_LINKS);
  for (std::string line; std::getline(file, line);) {
    if (!line.empty()) links.push_back(line);
  }
  return links;
}

void parse_typical_links(benchmark::State& state) {
  const std::vector<std::string> links = read_links();
  if (links.empty()) {
    state.SkipWithError("no links in " QUILLMERE_URL_LINKS);
    return;
  }
  std::size_t bytes = 0;
  // Bytes add up over every iteration, not just one pass. That keeps SetBytesProcessed in step
  // with the item count below.
  for (auto _ : state) {
    for (const std::string& link : links) {
      auto url = quillmere::url::parse(link);
      benchmark::DoNotOptimize(url);
      bytes += link.size();
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * links.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["links"] = static_cast<double>(links.size());
  // kIsRate divides the parse count by elapsed time, and kInvert turns that into time per parse.
  // For example, 1000 iterations of 50 links in 0.1 s give 500000 parses per second, shown as 2 µs
  // per parse.
  state.counters["time_per_parse"] = benchmark::Counter(
      static_cast<double>(state.iterations() * links.size()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(parse_typical_links);

}  // namespace

BENCHMARK_MAIN();
