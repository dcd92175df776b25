/*
 * Reads a file's bytes whole and turns the CommonMark spec text into numbered examples.
 * load_spec_examples reads spec.txt with read_file and walks it line by line in three states:
 * outside an example, in its Markdown, or in its HTML. A fence line followed by " example" opens
 * an example, a lone "." switches to its HTML, and a bare fence closes it. The tab arrows are
 * turned back into tabs at that point.
 */
#include "markdown_spec_examples.hpp"

#include <fstream>
#include <sstream>
#include <string_view>

namespace quillmere::markdown_tests {

namespace {

// The fence must match the spec's fence line exactly, so a run of any other length neither opens
// nor closes an example.
constexpr std::string_view fence = "````````````````````````````````";

void replace_tab_arrows(std::string& text) {
  const std::string arrow = "\xE2\x86\x92";
  // Each search starts again from the front, which is sound because a tab put in by an earlier
  // replacement cannot form part of the arrow sequence.
  for (std::size_t at; (at = text.find(arrow)) != std::string::npos;) text.replace(at, arrow.size(), "\t");
}

}  // namespace

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::vector<SpecExample> load_spec_examples() {
  std::istringstream spec(read_file(QUILLMERE_SOURCE_DIR "/node_modules/commonmark-spec/spec.txt"));
  std::vector<SpecExample> examples;
  std::string line, section;
  enum { outside, markdown, html } state = outside;
  while (std::getline(spec, line)) {
    if (state == outside) {
      // The end marker is only looked for between examples, so a Markdown or HTML line that begins
      // with it is still taken as example text.
      if (line.rfind("<!-- END TESTS -->", 0) == 0) break;
      if (line.rfind("#", 0) == 0) {
        const std::size_t text = line.find_first_not_of("# ");
        // The heading text after its leading '#'s and spaces names the section of every example
        // that follows; a line of only '#'s gives an empty section.
        section = text == std::string::npos ? "" : line.substr(text);
      } else if (line == std::string(fence) + " example") {
        // Examples are numbered by their position, so the first is 1, matching the suite's own
        // numbering.
        examples.push_back({static_cast<int>(examples.size()) + 1, section, "", ""});
        state = markdown;
      }
    } else if (state == markdown) {
      if (line == ".") state = html;
      else examples.back().markdown += line + "\n";
    } else if (line == fence) {
      // Arrows are replaced only once the closing fence is seen, so an example left open at the
      // end of the file keeps its arrows.
      replace_tab_arrows(examples.back().markdown);
      replace_tab_arrows(examples.back().html);
      state = outside;
    } else {
      examples.back().html += line + "\n";
    }
  }
  return examples;
}

}  // namespace quillmere::markdown_tests
