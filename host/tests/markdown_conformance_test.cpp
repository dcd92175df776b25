// Every example of the CommonMark 0.31.2 suite, rendered with the extensions on.
#include <gtest/gtest.h>

#include "markdown_spec_examples.hpp"
#include "render/markdown/render_html.hpp"

namespace quillmere::markdown_tests {
namespace {

// With tables, footnotes, strikethrough and task lists on, no example of the suite reads
// differently (no example holds "~~", a delimiter row under a one-line paragraph, "[^" or a
// list item starting with "[ ]"), so every example must give the suite's HTML.
TEST(MarkdownConformance, every_commonmark_example_gives_the_expected_html) {
  const std::vector<SpecExample> examples = load_spec_examples();
  ASSERT_EQ(examples.size(), 652u);
  int passed = 0;
  for (const SpecExample& example : examples) {
    const std::string html = markdown::render_html(example.markdown);
    EXPECT_EQ(html, example.html) << "example " << example.number << " (" << example.section << ")\n"
                                  << example.markdown;
    if (html == example.html) ++passed;
  }
  RecordProperty("passed", passed);
}

std::string with_line_endings(const std::string& markdown, std::string_view ending) {
  std::string result;
  for (char c : markdown) {
    if (c == '\n') result += ending;
    else result += c;
  }
  return result;
}

// Lines ending in a plain line feed are read in place; the others are copied with the ending
// turned into a line feed, which must not change the HTML, also when both kinds mix in one block.
TEST(MarkdownConformance, crlf_and_cr_line_endings_give_the_same_html_as_line_feeds) {
  for (const SpecExample& example : load_spec_examples()) {
    const std::string html = markdown::render_html(example.markdown);
    for (std::string_view ending : {"\r\n", "\r"}) {
      EXPECT_EQ(markdown::render_html(with_line_endings(example.markdown, ending)), html)
          << "example " << example.number << " with " << (ending.size() == 2 ? "CRLF" : "CR");
    }
    std::string mixed = example.markdown;
    if (const std::size_t first = mixed.find('\n'); first != std::string::npos && first + 1 < mixed.size()) {
      mixed.insert(first, "\r");
      EXPECT_EQ(markdown::render_html(mixed), html) << "example " << example.number << " with one CRLF";
    }
  }
}

}  // namespace
}  // namespace quillmere::markdown_tests
