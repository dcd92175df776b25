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

}  // namespace
}  // namespace quillmere::markdown_tests
