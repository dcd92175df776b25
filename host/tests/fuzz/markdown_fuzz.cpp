// Renders random text. Always: no crash, no hang, no sanitizer report, no NUL in the HTML, and
// balanced tags when the text holds no '<' (so no raw HTML). Every 64th input is also rendered
// by pulldown-cmark; inputs on which the two differ are saved under
// $QUILLMERE_FUZZ_DIFFERENCES (when set) for review, since the oracle has known departures
// from CommonMark.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "render/markdown/render_html.hpp"

namespace {

std::size_t count(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

void check_balanced(std::string_view html) {
  constexpr std::string_view pairs[][2] = {
      {"<ul>", "</ul>"},   {"<ol", "</ol>"},         {"<li>", "</li>"}, {"<blockquote>", "</blockquote>"},
      {"<em>", "</em>"},   {"<strong>", "</strong>"}, {"<del>", "</del>"}, {"<a href", "</a>"},
      {"<table>", "</table>"}, {"<p>", "</p>"},      {"<pre>", "</pre>"}, {"<code", "</code>"}};
  for (const auto& pair : pairs) {
    if (count(html, pair[0]) != count(html, pair[1])) {
      std::fprintf(stderr, "unbalanced %s\n", pair[0].data());
      std::abort();
    }
  }
}

std::string run_oracle(std::string_view markdown) {
  char path[] = "/tmp/quillmere-markdown-fuzz-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  const bool written = write(fd, markdown.data(), markdown.size()) == static_cast<ssize_t>(markdown.size());
  close(fd);
  std::string html;
  if (written) {
    FILE* pipe = popen((std::string("pulldown-cmark -T -F -S -L < ") + path).c_str(), "r");
    char buffer[65536];
    for (std::size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) html.append(buffer, n);
    if (pipe) pclose(pipe);
  }
  std::remove(path);
  return html;
}

// The host only ever renders valid UTF-8 (reading refuses anything else), and so does the oracle.
bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    std::uint32_t code_point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto byte = static_cast<unsigned char>(text[i + k]);
      if ((byte & 0xC0) != 0x80) return false;
      code_point = (code_point << 6) | (byte & 0x3F);
    }
    const std::uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code_point < minimum[length] || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point < 0xE000)) {
      return false;
    }
    i += length;
  }
  return true;
}

void compare_with_oracle(std::string_view markdown, const std::string& html) {
  static std::size_t inputs = 0, compared = 0, differing = 0;
  if (++inputs % 64 != 0 || !is_valid_utf8(markdown)) return;
  ++compared;
  if (run_oracle(markdown) == html) return;
  ++differing;
  if (const char* folder = std::getenv("QUILLMERE_FUZZ_DIFFERENCES")) {
    std::ofstream(std::string(folder) + "/" + std::to_string(differing) + ".md", std::ios::binary) << markdown;
  }
  if (differing % 100 == 0) std::fprintf(stderr, "oracle: %zu of %zu compared inputs differ\n", differing, compared);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view markdown(reinterpret_cast<const char*>(data), size);
  const std::string html = quillmere::markdown::render_html(markdown);
  if (html.find('\0') != std::string::npos) std::abort();
  if (markdown.find('<') == std::string_view::npos) check_balanced(html);
  compare_with_oracle(markdown, html);
  return 0;
}
