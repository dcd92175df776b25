// Code-block highlighting: the once-per-process cost of the first render (loading the syntax and
// theme sets, compiling the grammar) and the cost of each highlighted block afterwards.
// Goals: the first render of a document with one highlighted block under 50 ms; any one block,
// however long its lines, under 50 ms; 1 MB of one-line blocks in each of eight grammars coloured
// whole in at most 1 s.
// Figures of 17 Dec 2026, 8 cores shared with other builds: each run of this bench takes the median
// of five, and each figure is the median of five runs (single runs vary by up to 40 % with the
// machine's load). Repeated blocks (identical blocks are copied): 5 to 9 ms in every grammar, all
// coloured, 1.6 to 2.1 times the uncoloured parse. Distinct blocks, whose cost is the tokenizer's,
// Oniguruma's searches being 80 to 90 % of it: Python 0.78 s, Ruby 0.84, Bash 0.88, Rust 0.69, YAML
// 0.71, Markdown 0.50, all coloured, 190 to 280 times the parse (before the theme's ordered rules,
// styles kept per block and the coarse budget clock: 0.95 to 1.0 s, 78 to 98 % coloured).
// JavaScript and C++ still stop at the 1 s budget, with 49 % and 24 % of the blocks coloured (36 %
// and 19 % before). Instructions per distinct block (callgrind, no budget), before and after:
// Python 449k/347k, Ruby 591k/501k, Bash 649k/492k, Rust 610k/463k, YAML 480k/360k, Markdown
// 494k/333k, JavaScript 1.14M/0.99M, C++ 2.94M/2.70M. Four in five of C++'s search time goes to
// searches that match where they start, each paying the pattern set's set-up for 100 to 145
// patterns and tries of patterns of up to 6 KB that backtrack for tens of microseconds.
// bench/highlight_yardstick.mjs sets these costs beside vscode-textmate's on the same lines: it
// takes 1.2 to 4 times ours in every grammar, and 5.6 s per MB of the JavaScript, 7.3 s of the C++.
// On a slower moment of the same machine (the uncoloured parse twice as long) the six grammars
// take 0.5 to 1.0 s. 50 MB of distinct Python blocks: 1.9 s, 5.8 to 6.7 times the uncoloured
// parse; 2.5 to 2.9 s while each block past the document's budget read the CPU clock.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "render/highlight/highlight_code_blocks.hpp"
#include "render/markdown/render_html.hpp"

namespace {

const std::string ONE_PYTHON_BLOCK =
    "<h1>Notes</h1>\n<p>Some text.</p>\n"
    "<pre><code class=\"language-python\">def greet(name): return f&quot;Hello {name}&quot;  # hi</code></pre>\n";

const std::string ONE_JAVASCRIPT_BLOCK =
    "<pre><code class=\"language-js\">const x = [1, 2].map((v) =&gt; v * 2); // doubled</code></pre>\n";

std::string many_blocks(int count) {
  std::string html;
  for (int i = 0; i < count; ++i) html += i % 2 ? ONE_PYTHON_BLOCK : ONE_JAVASCRIPT_BLOCK;
  return html;
}

void per_python_block(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(quillmere::highlight::highlight_code_blocks(ONE_PYTHON_BLOCK));
}
BENCHMARK(per_python_block);

void per_javascript_block(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(quillmere::highlight::highlight_code_blocks(ONE_JAVASCRIPT_BLOCK));
}
BENCHMARK(per_javascript_block);

void hundred_blocks(benchmark::State& state) {
  const std::string html = many_blocks(100);
  for (auto _ : state) benchmark::DoNotOptimize(quillmere::highlight::highlight_code_blocks(html));
}
BENCHMARK(hundred_blocks);

void document_without_blocks(benchmark::State& state) {
  std::string html;
  for (int i = 0; i < 1000; ++i) html += "<p>Paragraph with <code>inline</code> code.</p>\n";
  for (auto _ : state) benchmark::DoNotOptimize(quillmere::highlight::highlight_code_blocks(html));
}
BENCHMARK(document_without_blocks);

// Minified-looking JavaScript, repeated to `bytes`, its lines `line_bytes` long and joined by
// character references of line feeds (the only way a highlighted block gets several lines).
std::string javascript_block(std::size_t bytes, std::size_t line_bytes) {
  const std::string statement = "var a=function(b,c){return b.map(function(d){return d*2+c[d]||\"s\"})};if(a){x=/[a-z]+/g;}";
  std::string code;
  for (std::size_t line = 0; code.size() < bytes; line += line_bytes) {
    if (!code.empty()) code += "&#10;";
    std::string text;
    while (text.size() < line_bytes) text += statement;
    text.resize(line_bytes);
    code += text;
  }
  return "<pre><code class=\"language-js\">" + code + "</code></pre>\n";
}

// One-line code blocks as the Markdown writer passes raw HTML through, one per line, to `bytes`:
// the same line again and again, or each line ended by its own number, so that no two blocks are
// alike (the number comes after the sample's last token, as a word in its comment or text).
std::string one_line_blocks(const std::string& language, const std::string& code, std::size_t bytes, bool distinct) {
  std::string html;
  for (int i = 0; html.size() < bytes; ++i) {
    html += "<pre><code class=\"language-" + language + "\">" + code;
    if (distinct) html += " " + std::to_string(i);
    html += "</code></pre>\n";
  }
  return html;
}

struct OneLineSample {
  std::string language;
  std::string code;
};

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A typical line in each of eight common grammars, character references as the writer leaves
// them: "language<TAB>code" lines, shared with bench/highlight_identity.mjs.
std::vector<OneLineSample> one_line_samples() {
  std::vector<OneLineSample> samples;
  std::ifstream file(QUILLMERE_ONE_LINE_SAMPLES);
  for (std::string line; std::getline(file, line);) {
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos) samples.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  if (samples.empty()) std::fprintf(stderr, "no samples in %s\n", QUILLMERE_ONE_LINE_SAMPLES);
  return samples;
}

// The median of five runs of `work`, in milliseconds.
template <typename Work>
double median_ms(Work work) {
  std::vector<double> times;
  for (int i = 0; i < 5; ++i) {
    auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[2];
}

double median_highlight_ms(const std::string& html) {
  return median_ms([&] { benchmark::DoNotOptimize(quillmere::highlight::highlight_code_blocks(html)); });
}

void print_bounded_block(const char* name, const std::string& html) {
  const double ms = median_highlight_ms(html);
  std::printf("%s: %.2f ms (goal under 50 ms, ratio %.2f)\n", name, ms, ms / 50.0);
}

}  // namespace

int main(int argc, char** argv) {
  auto start = std::chrono::steady_clock::now();
  std::string first = quillmere::highlight::highlight_code_blocks(ONE_PYTHON_BLOCK);
  double first_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("first render with one highlighted block (loads both sets): %.2f ms (goal 50 ms, ratio %.2f)\n",
              first_ms, first_ms / 50.0);
  print_bounded_block("1 MB one-line JavaScript block (past the line limit)", javascript_block(1000000, 1000000));
  print_bounded_block("1 MB JavaScript block in 9 KB lines (stopped by the time budget)",
                      javascript_block(1000000, 9000));
  for (const OneLineSample& sample : one_line_samples()) {
    for (bool distinct : {false, true}) {
      // The document is its own Markdown: each line is a raw HTML block that the writer passes on.
      const std::string html = one_line_blocks(sample.language, sample.code, 1000000, distinct);
      const double ms = median_highlight_ms(html);
      const double parse_ms = median_ms([&] { benchmark::DoNotOptimize(quillmere::markdown::render_html(html)); });
      // Blocks past the document's time budget keep their class: count the ones coloured.
      const std::string coloured = quillmere::highlight::highlight_code_blocks(html);
      std::printf("1 MB of %s one-line %s blocks: %.0f ms (goal at most 1000 ms, ratio %.2f), %zu of %zu coloured; "
                  "%.1f times the uncoloured parse (%.1f ms)\n",
                  distinct ? "distinct" : "repeated", sample.language.c_str(), ms, ms / 1000.0,
                  count(coloured, "<pre style="), count(html, "<pre>"), ms / parse_ms, parse_ms);
    }
  }
  // Past the document's budget each block is still found and written as a block in an unknown
  // language is: a 50 MB document of distinct blocks shows what that costs.
  for (const OneLineSample& sample : one_line_samples()) {
    if (sample.language != "python") continue;
    const std::string html = one_line_blocks(sample.language, sample.code, 50000000, true);
    const double ms = median_highlight_ms(html);
    const double parse_ms = median_ms([&] { benchmark::DoNotOptimize(quillmere::markdown::render_html(html)); });
    std::printf("50 MB of distinct one-line python blocks: %.0f ms, %.1f times the uncoloured parse (%.0f ms)\n", ms,
                ms / parse_ms, parse_ms);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return first.empty() ? 1 : 0;
}
