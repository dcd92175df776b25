/*
 * Tests read_markdown_document, which validates and reads a Markdown file, keeps its bytes as the
 * raw text, and renders HTML whose image sources are then vetted by the image-source rules. Each
 * test writes into a temporary folder and compares the result with lower-level pieces. The HTML is
 * checked against parse_markdown. Failures are checked against validate_markdown_path and
 * read_text_file. read_markdown_file must give the same HTML or the same error.
 */
#include "render/markdown_document.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../documents/document_test_files.hpp"
#include "documents/path_policy.hpp"
#include "documents/text_file.hpp"
#include "render/image_placeholder.hpp"
#include "render/parse_markdown.hpp"
#include "stderr_capture.hpp"

namespace quillmere::render {
namespace {

using documents_test::TemporaryFolder;
using documents_test::write_file;
using render_test::with_stderr;

TEST(ReadMarkdownDocument, gives_the_text_byte_for_byte_and_html_with_vetted_images) {
  TemporaryFolder folder;
  std::filesystem::create_directories(folder / "img");
  write_file(folder / "img/pic.png", "png");
  // A byte-order mark and CRLF line ends must survive unchanged in raw. The images are one local
  // with a title, one missing, and one remote.
  const std::string text =
      "\xEF\xBB\xBF# Title\r\n\r\n![pic](img/pic.png \"Pic\") ![gone](img/none.png)\r\n"
      "![remote](https://evil.example/x.png)\r\n";
  write_file(folder / "doc.md", text);

  auto [document, written] = with_stderr([&] { return read_markdown_document(folder / "doc.md"); });
  ASSERT_TRUE(document.ok()) << document.error();
  EXPECT_EQ(document.value().raw, text);
  const std::string& html = document.value().html;
  // The title attribute stays after alt, which shows the rewrite changes only the src value.
  EXPECT_NE(html.find("<img src=\"file://" + folder.canonical() + "/img/pic.png\" alt=\"pic\" title=\"Pic\" />"),
            std::string::npos)
      << html;
  // A missing local file keeps its relative source and writes nothing.
  EXPECT_NE(html.find("<img src=\"img/none.png\" alt=\"gone\" />"), std::string::npos) << html;
  EXPECT_NE(html.find(std::string(BLOCKED_IMAGE_PLACEHOLDER) + "\" alt=\"remote\" />"), std::string::npos) << html;
  EXPECT_EQ(written,
            "Warning: Image URL from untrusted domain: https://evil.example/x.png\n"
            "Blocked unsafe image URL: https://evil.example/x.png\n");
}

TEST(ReadMarkdownDocument, a_file_url_naming_a_device_becomes_the_placeholder) {
  TemporaryFolder folder;
  write_file(folder / "doc.md", "![z](file:///dev/zero)\n");
  auto [document, written] = with_stderr([&] { return read_markdown_document(folder / "doc.md"); });
  ASSERT_TRUE(document.ok()) << document.error();
  EXPECT_EQ(document.value().html, "<p>" + std::string(BLOCKED_IMAGE_PLACEHOLDER) + "\" alt=\"z\" /></p>\n");
  EXPECT_EQ(written, "Blocked image that is not a regular file: file:///dev/zero\n");
}

TEST(ReadMarkdownDocument, a_document_without_images_gives_the_rendered_html_unchanged) {
  TemporaryFolder folder;
  // The only image is raw HTML with alt before src, which the rewriter does not match, so the HTML
  // equals plain parse_markdown output.
  const std::string text = "| a | b |\n|:--|--:|\n| 1 | 2 |\n\n<img alt=\"x\" src=\"https://evil.example/x.png\">\n";
  write_file(folder / "table.markdown", text);
  auto document = read_markdown_document(folder / "table.markdown");
  ASSERT_TRUE(document.ok()) << document.error();
  EXPECT_EQ(document.value().html, parse_markdown(text));
  EXPECT_EQ(read_markdown_file(folder / "table.markdown").value(), document.value().html);
}

TEST(ReadMarkdownDocument, path_and_reading_failures_are_passed_through_unchanged) {
  TemporaryFolder folder;
  write_file(folder / "plain.txt", "text");
  write_file(folder / "broken.md", "\xFF\xFE not UTF-8");
  // A non-Markdown extension, a missing file, ill-formed UTF-8 and the empty path.
  const std::string cases[] = {folder / "plain.txt", folder / "missing.md", folder / "broken.md", ""};
  for (const auto& path : cases) {
    SCOPED_TRACE(path);
    auto document = read_markdown_document(path);
    ASSERT_FALSE(document.ok());
    auto validated = documents::validate_markdown_path(path);
    // The expected error comes from whichever step fails first: path validation, or else reading
    // the text.
    EXPECT_EQ(document.error(), validated ? documents::read_text_file(validated.value()).error() : validated.error());
    auto html = read_markdown_file(path);
    ASSERT_FALSE(html.ok());
    EXPECT_EQ(html.error(), document.error());
  }
}

}  // namespace
}  // namespace quillmere::render
