/*
 * Tests parse_markdown, which writes suspicious-content warnings to standard error before
 * rendering and keeps raw HTML. It colours code blocks that hold a single line, leaves fenced
 * blocks for the page, and leaves image sources exactly as render_html gives them.
 */
#include "render/parse_markdown.hpp"

#include <gtest/gtest.h>

#include <string>

#include "render/markdown/render_html.hpp"
#include "stderr_capture.hpp"

namespace quillmere::render {
namespace {

using render_test::with_stderr;

TEST(ParseMarkdown, the_empty_text_gives_empty_html_and_no_warning) {
  auto [html, written] = with_stderr([] { return parse_markdown(""); });
  EXPECT_EQ(html, "");
  EXPECT_EQ(written, "");
}

TEST(ParseMarkdown, warns_then_passes_raw_html_through_unchanged) {
  const std::string text = "<script>alert(1)</script>\n\nText.\n";
  auto [html, written] = with_stderr([&] { return parse_markdown(text); });
  EXPECT_EQ(written, "Warning: Suspicious content detected in markdown: <script\n");
  EXPECT_EQ(html, "<script>alert(1)</script>\n<p>Text.</p>\n");
}

TEST(ParseMarkdown, colours_one_line_code_blocks_and_leaves_fenced_blocks_for_the_page) {
  const std::string one_line = "<pre><code class=\"language-python\">x = 1</code></pre>\n";
  const std::string html = parse_markdown(one_line);
  EXPECT_EQ(html.rfind("<pre style=\"", 0), 0u) << html;
  EXPECT_EQ(html.find("<code"), std::string::npos) << html;

  const std::string fenced = "```rust ignore\nlet x = 1;\n```\n";
  // Only the first word of the info string becomes the language class.
  EXPECT_EQ(parse_markdown(fenced), "<pre><code class=\"language-rust\">let x = 1;\n</code></pre>\n");
}

TEST(ParseMarkdown, keeps_image_sources_as_the_writer_wrote_them) {
  const std::string text = "![a](https://evil.example/x.png) ![b](../outside.png)\n";
  auto [html, written] = with_stderr([&] { return parse_markdown(text); });
  // The output equals render_html with no warning, so image vetting must happen in a later step.
  EXPECT_EQ(html, markdown::render_html(text));
  EXPECT_EQ(written, "");
}

}  // namespace
}  // namespace quillmere::render
