// Renders random text. Always: no crash, no hang, no sanitizer report, no NUL in the HTML, and
// balanced tags when the text holds no '<' (so no raw HTML). Every 64th input is also rendered
// by pulldown-cmark, in a form both read alike, unless it may meet one of the oracle's known
// departures from CommonMark; inputs on which the two still differ are saved under
// $QUILLMERE_FUZZ_DIFFERENCES (when set) for review. The counts are printed at exit.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "render/markdown/render_html.hpp"
#include "render/markdown/unicode_tables.hpp"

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

// What CommonMark reads the same: every line ending as a line feed, a final line feed, NUL as
// U+FFFD. pulldown-cmark keeps "\r" endings in HTML blocks and leaves the line feed off a code
// block's last line at the end of the input, so both renderers get this form.
std::string comparable_input(std::string_view markdown) {
  std::string text;
  for (std::size_t i = 0; i < markdown.size(); ++i) {
    if (markdown[i] == '\r') {
      text += '\n';
      if (i + 1 < markdown.size() && markdown[i + 1] == '\n') ++i;
    } else if (markdown[i] == '\0') {
      text += "\xEF\xBF\xBD";
    } else {
      text += markdown[i];
    }
  }
  if (text.empty() || text.back() != '\n') text += '\n';
  return text;
}

// pulldown-cmark keeps spaces and tabs before a line end, a hard break and a closing tag, which
// CommonMark strips (also in code spans that end a line), and writes some blocks straight after
// "<li>" where CommonMark starts a new line.
std::string comparable_html(std::string_view html) {
  std::string out;
  for (std::size_t i = 0; i < html.size(); ++i) {
    if (html[i] == ' ' || html[i] == '\t') {
      std::size_t end = i;
      while (end < html.size() && (html[end] == ' ' || html[end] == '\t')) ++end;
      const std::string_view after = html.substr(end);
      if (after.substr(0, 1) == "\n" || after.substr(0, 2) == "</" || after.substr(0, 6) == "<br />") {
        i = end - 1;
        continue;
      }
    }
    if (html.substr(i, 5) == "<li>\n") {
      out += "<li>";
      i += 4;
      continue;
    }
    out += html[i];
  }
  return out;
}

// The same HTML with emphasis taken out: pulldown-cmark 0.9.2 pairs emphasis delimiters in its
// own way in many runs of "*" and "_" (cmark agrees with us on the samples we checked), and the
// CommonMark suite checks our pairing.
std::string without_emphasis(std::string_view html) {
  std::string out;
  for (std::size_t i = 0; i < html.size(); ++i) {
    bool tag = false;
    for (std::string_view t : {"<em>", "</em>", "<strong>", "</strong>"}) {
      if (html.substr(i, t.size()) == t) {
        i += t.size() - 1;
        tag = true;
        break;
      }
    }
    if (!tag && html[i] != '*' && html[i] != '_') out += html[i];
  }
  return out;
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t begin = 0; begin < text.size();) {
    const std::size_t end = std::min(text.find('\n', begin), text.size());
    lines.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return lines;
}

std::string_view trim_start(std::string_view line) {
  while (!line.empty() && (line[0] == ' ' || line[0] == '\t')) line.remove_prefix(1);
  return line;
}

bool is_list_marker_only(std::string_view line) {
  line = trim_start(line);
  std::size_t digits = 0;
  while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
  std::size_t end = 0;
  if (digits == 0 && !line.empty() && (line[0] == '-' || line[0] == '+' || line[0] == '*')) end = 1;
  else if (digits > 0 && digits <= 9 && digits < line.size() && (line[digits] == '.' || line[digits] == ')')) end = digits + 1;
  else return false;
  return trim_start(line.substr(end)).empty();
}

// A destination after "](" or "]:" with a "(" left open: CommonMark refuses it, the oracle not.
bool has_unbalanced_destination(std::string_view text) {
  for (std::string_view opener : {"](", "]:"}) {
    for (std::size_t at = text.find(opener); at != std::string_view::npos; at = text.find(opener, at + 1)) {
      std::size_t i = at + 2;
      while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
      int depth = 0;
      for (; i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\n'; ++i) {
        if (text[i] == '\\') ++i;
        else if (text[i] == '(') ++depth;
        else if (text[i] == ')' && depth-- == 0) break;
      }
      if (depth > 0) return true;
    }
  }
  return false;
}

// "&#" and digits, or "&#x" and hex digits, then ";", naming no Unicode scalar value (CommonMark
// writes U+FFFD for it, the oracle keeps the reference as text).
bool has_reference_to_no_scalar_value(std::string_view text) {
  for (std::size_t at = text.find("&#"); at != std::string_view::npos; at = text.find("&#", at + 1)) {
    std::size_t i = at + 2;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) ++i;
    const std::size_t digits_begin = i;
    unsigned long value = 0;
    while (i < text.size() && i - digits_begin < (hex ? 6u : 7u) &&
           (hex ? std::isxdigit(static_cast<unsigned char>(text[i])) : std::isdigit(static_cast<unsigned char>(text[i])))) {
      value = value * (hex ? 16 : 10) + static_cast<unsigned long>(std::isdigit(static_cast<unsigned char>(text[i]))
                                                                        ? text[i] - '0'
                                                                        : (text[i] | 0x20) - 'a' + 10);
      ++i;
    }
    if (i == digits_begin || i >= text.size() || text[i] != ';') continue;
    if (value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) return true;
  }
  return false;
}

// Where pulldown-cmark 0.9.2 departs from CommonMark 0.31.2: the class of the first departure the
// input may meet, or nullptr. These inputs are not compared, so that a difference in what is
// compared is one of ours.
const char* oracle_departure(std::string_view text) {
  using quillmere::markdown::decode_utf8;
  using quillmere::markdown::is_unicode_punctuation;
  for (std::size_t i = 0, length = 0; i < text.size(); i += length) {
    const std::uint32_t c = decode_utf8(text, i, length);
    // Rust's white space, which pulldown-cmark uses for hard breaks, flanking and link syntax.
    if (c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029) return "U+000B, U+000C, U+0085, U+2028, U+2029 read as white space";
    if (c == 0x7F) return "DEL allowed in link destinations";
    // Symbols count as punctuation for emphasis only since CommonMark 0.31 (U+FFFD is one).
    const bool delimiter = c == '*' || c == '_' || c == '~';
    if (delimiter) {
      std::size_t next_length = 0;
      const std::uint32_t before = quillmere::markdown::code_point_before(text, i);
      const std::uint32_t after = i + 1 < text.size() ? decode_utf8(text, i + 1, next_length) : 0;
      if ((before > 0x7F && is_unicode_punctuation(before)) || (after > 0x7F && is_unicode_punctuation(after))) {
        return "non-ASCII symbol beside an emphasis delimiter";
      }
    }
  }
  if (text.find("<!--") != std::string_view::npos) return "HTML comment (pre-0.31 comment rules)";
  for (std::size_t at = text.find("<!"); at != std::string_view::npos; at = text.find("<!", at + 1)) {
    // Lower-case declarations are new in 0.31; the oracle reads no declaration inside a paragraph.
    if (at + 2 < text.size() && std::isalpha(static_cast<unsigned char>(text[at + 2]))) return "declaration";
  }
  // The rule that two blank lines end a list left CommonMark in 0.27.
  if (text.find("\n\n\n") != std::string_view::npos) return "two blank lines end a list";
  if (text.find("<@") != std::string_view::npos) return "e-mail autolink with an empty local part";
  if (has_unbalanced_destination(text)) return "link destination with an unbalanced parenthesis";
  if (has_reference_to_no_scalar_value(text)) return "numeric reference to no Unicode scalar value kept as text";
  const std::vector<std::string_view> lines = lines_of(text);
  const bool has_backtick = text.find('`') != std::string_view::npos;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string_view line = lines[n];
    const std::string_view content = trim_start(line);
    const bool indented = content.size() < line.size();
    if (indented && !content.empty() && content[0] == '<') return "indentation of an HTML block line dropped";
    if (!line.empty() && line.back() == '\\') return "backslash at the end of a paragraph dropped";
    const std::size_t trailing = line.find_last_not_of(" \t") + 1;  // 0 for a blank line
    if (line.find('\t', trailing) != std::string_view::npos) return "tab before a line end read as a hard break";
    if (!content.empty() && (content[0] == '#' || content[0] == '`' || content[0] == '~') && line.find('\t') != std::string_view::npos) {
      return "tab in a heading's closing sequence or after a closing fence";
    }
    if (indented && has_backtick && n > 0) return "indentation kept in a code span across lines";
    if (n > 0 && !trim_start(lines[n - 1]).empty()) {
      if (!content.empty() && content[0] == '>' && (content.size() == 1 || content[1] != ' ')) {
        return "block quote without a space does not interrupt a paragraph";
      }
      if (is_list_marker_only(line)) return "empty list item interrupts a paragraph";
    }
  }
  return nullptr;
}

struct OracleCounts {
  std::size_t inputs = 0, compared = 0, differing = 0, emphasis_only = 0;
  std::map<std::string, std::size_t> departures;

  ~OracleCounts() {
    if (compared + departures.size() == 0) return;
    std::fprintf(stderr, "oracle: %zu compared, %zu differ, %zu differ only in emphasis\n", compared, differing, emphasis_only);
    for (const auto& [name, n] : departures) std::fprintf(stderr, "oracle: skipped %zu: %s\n", n, name.c_str());
  }
};

void compare_with_oracle(std::string_view markdown) {
  static OracleCounts counts;
  if (++counts.inputs % 64 != 0 || !is_valid_utf8(markdown)) return;
  const std::string input = comparable_input(markdown);
  if (const char* departure = oracle_departure(input)) {
    ++counts.departures[departure];
    return;
  }
  ++counts.compared;
  const std::string ours = comparable_html(quillmere::markdown::render_html(input));
  const std::string theirs = comparable_html(run_oracle(input));
  if (ours == theirs) return;
  if (without_emphasis(ours) == without_emphasis(theirs)) {
    ++counts.emphasis_only;
    return;
  }
  ++counts.differing;
  if (const char* folder = std::getenv("QUILLMERE_FUZZ_DIFFERENCES")) {
    std::ofstream(std::string(folder) + "/" + std::to_string(getpid()) + "-" + std::to_string(counts.differing) + ".md",
                  std::ios::binary)
        << markdown;
  }
  if (counts.differing % 100 == 0) {
    std::fprintf(stderr, "oracle: %zu of %zu compared inputs differ\n", counts.differing, counts.compared);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view markdown(reinterpret_cast<const char*>(data), size);
  const std::string html = quillmere::markdown::render_html(markdown);
  if (html.find('\0') != std::string::npos) std::abort();
  if (markdown.find('<') == std::string_view::npos) check_balanced(html);
  compare_with_oracle(markdown);
  return 0;
}
