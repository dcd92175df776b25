/*
 * Checks that export_html wraps a title and body content in one fixed HTML page, byte for byte.
 * The tests rebuild the expected page from rule tables and compare it whole. SCREEN_RULES and
 * PRINT_RULES hold the stylesheet, written_rule lays out one rule, and expected_document joins
 * them with the fixed head and body lines. The tests then check that both slots are inserted as
 * given, with no escaping and no change to their length.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "documents/export_html.hpp"

namespace quillmere::documents {
namespace {

// The exported file may fetch images from its disk, data URLs and the five trusted hosts, and
// nothing else.
constexpr std::string_view CONTENT_POLICY_LINE =
    "    <meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data: file: "
    "https://i.imgur.com https://raw.githubusercontent.com https://user-images.githubusercontent.com "
    "https://upload.wikimedia.org https://img.shields.io; style-src 'unsafe-inline'\">\n";

// One CSS rule of the stylesheet: a selector and its declarations, each declaration already ending
// in a semicolon.
struct StyleRule {
  std::string selector;
  std::vector<std::string> declarations;
  // When set, the rule is written on the selector's line and only declarations[0] is used, so a
  // one-line rule must have exactly one declaration.
  bool one_line = false;
};

// Screen rules in the order they appear in the page; reordering them changes the expected bytes.
const std::vector<StyleRule> SCREEN_RULES = {
    {":root",
     {"font-family: -apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, 'Helvetica Neue', Arial, sans-serif;",
      "font-size: 16px;", "line-height: 1.6;", "color: #333;", "background-color: #fff;"}},
    {"*", {"box-sizing: border-box;", "margin: 0;", "padding: 0;"}},
    {"body", {"max-width: 900px;", "margin: 0 auto;", "padding: 2rem;"}},
    {"h1, h2, h3, h4, h5, h6",
     {"margin-top: 1.5rem;", "margin-bottom: 0.5rem;", "font-weight: 600;", "line-height: 1.25;"}},
    {"h1", {"font-size: 2rem;", "border-bottom: 1px solid #e9ecef;", "padding-bottom: 0.5rem;"}},
    {"h2", {"font-size: 1.5rem;", "border-bottom: 1px solid #f1f3f4;", "padding-bottom: 0.25rem;"}},
    {"h3", {"font-size: 1.25rem;"}, true},
    {"h4", {"font-size: 1rem;"}, true},
    {"p", {"margin-bottom: 1rem;"}, true},
    {"ul, ol", {"margin-bottom: 1rem;", "padding-left: 2rem;"}},
    {"li", {"margin-bottom: 0.25rem;"}, true},
    {"blockquote",
     {"border-left: 4px solid #e9ecef;", "padding-left: 1rem;", "margin: 1rem 0;", "color: #6c757d;",
      "font-style: italic;"}},
    {"code",
     {"background: #f8f9fa;", "padding: 0.125rem 0.25rem;", "border-radius: 0.25rem;",
      "font-family: 'Monaco', 'Consolas', 'Courier New', monospace;", "font-size: 0.875rem;"}},
    {"pre",
     {"background: #f8f9fa;", "padding: 1rem;", "border-radius: 0.5rem;", "overflow-x: auto;", "margin: 1rem 0;"}},
    {"pre code", {"background: none;", "padding: 0;"}},
    {"table",
     {"width: 100%;", "border-collapse: collapse;", "margin: 1rem 0;", "box-shadow: 0 1px 3px rgba(0, 0, 0, 0.1);",
      "border-radius: 0.5rem;", "overflow: hidden;"}},
    {"th, td", {"border: 1px solid #e9ecef;", "padding: 0.75rem;", "text-align: left;", "vertical-align: top;"}},
    {"th",
     {"background: #f8f9fa;", "font-weight: 600;", "text-transform: uppercase;", "font-size: 0.875rem;",
      "letter-spacing: 0.05em;"}},
    {"tr:nth-child(even)", {"background-color: #f8f9fa;"}},
    {"tr:hover", {"background-color: #e9ecef;"}},
    {"img",
     {"max-width: 100%;", "height: auto;", "border-radius: 0.5rem;", "margin: 1rem 0;",
      "box-shadow: 0 2px 8px rgba(0, 0, 0, 0.1);"}},
    {"a", {"color: #007bff;", "text-decoration: none;"}},
    {"a:hover", {"text-decoration: underline;"}},
};

// Rules written inside the @media print block, four spaces deeper than the screen rules.
const std::vector<StyleRule> PRINT_RULES = {
    {"body", {"padding: 1rem;", "max-width: none;"}},
    {"img", {"page-break-inside: avoid;"}},
    {"table", {"page-break-inside: avoid;"}},
};

// Indentation is spaces only; the first test checks that the page contains no tab.
std::string spaces(int count) { return std::string(count, ' '); }

// Lays out one rule at the given indent, with declarations four spaces deeper. For example, h3 at
// indent 8 gives eight spaces, "h3 { font-size: 1.25rem; }" and a newline.
std::string written_rule(const StyleRule& rule, int indent) {
  if (rule.one_line) return spaces(indent) + rule.selector + " { " + rule.declarations[0] + " }\n";
  std::string text = spaces(indent) + rule.selector + " {\n";
  // Each declaration goes on its own line at indent + 4, for example 12 spaces inside a screen
  // rule.
  for (const auto& declaration : rule.declarations) text += spaces(indent + 4) + declaration + "\n";
  return text + spaces(indent) + "}\n";
}

// The document as its layout describes it, built line by line from the rules above.
std::string expected_document(const std::string& title, const std::string& content) {
  // Separator lines are not empty: they are eight spaces followed by a newline.
  std::string style;
  for (const auto& rule : SCREEN_RULES) {
    style += written_rule(rule, 8);
    // "h3" and "h4" stand on consecutive lines; every other pair has a separator line.
    if (rule.selector != "h3") style += spaces(8) + "\n";
  }
  // The print block opens at the screen rules' indent and holds its rules at 12.
  style += spaces(8) + "@media print {\n";
  for (std::size_t i = 0; i < PRINT_RULES.size(); ++i) {
    style += written_rule(PRINT_RULES[i], 12);
    // Inside the print block, separators go only between rules, so none follows the last one
    // before the closing brace.
    if (i + 1 < PRINT_RULES.size()) style += spaces(12) + "\n";
  }
  style += spaces(8) + "}\n";
  // The content is followed by a newline before </body>, and the page ends at </html> with no
  // final newline.
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n    <meta charset=\"UTF-8\">\n" + std::string(CONTENT_POLICY_LINE) +
         "    <meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n"
         "    <title>" + title + "</title>\n    <style>\n" + style + "    </style>\n</head>\n<body>\n" + content +
         "\n</body>\n</html>";
}

TEST(ExportHtml, the_template_is_the_laid_out_document_of_3654_bytes_and_its_content_policy) {
  // 3654 is the length of the page with both slots empty, not counting the content policy line.
  EXPECT_EQ(EXPORT_HTML_TEMPLATE.size(), 3654u + CONTENT_POLICY_LINE.size());
  EXPECT_EQ(export_html("", ""), expected_document("", ""));
  // The page uses line feeds only, with no carriage returns.
  EXPECT_EQ(export_html("", "").find('\r'), std::string::npos);
  EXPECT_EQ(export_html("", "").find('\t'), std::string::npos);
}

// Every case must match the rebuilt page and grow it by exactly the slot lengths, which rules out
// escaping or trimming.
TEST(ExportHtml, title_and_content_are_inserted_unchanged) {
  struct Case {
    const char* name;
    std::string title;
    std::string content;
  };
  const Case cases[] = {
      {"empty slots give an empty title element and an empty body line", "", ""},
      {"markup characters in the title stay as given", "a < b > c & d", "<h1>x</h1>"},
      {"text outside ASCII", "报告 \xf0\x9f\x93\x84", "<p>  leading and trailing spaces  </p>\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // export_html takes the content first and the title second, the reverse of expected_document.
    const std::string document = export_html(c.content, c.title);
    EXPECT_EQ(document, expected_document(c.title, c.content));
    // An escaped <, > or & in the second case, or trimmed spaces in the third, would change this
    // length.
    EXPECT_EQ(document.size(), 3654u + CONTENT_POLICY_LINE.size() + c.title.size() + c.content.size());
  }
  EXPECT_NE(export_html("", "").find("<title></title>"), std::string::npos);
  // With empty content, the newline after the content slot leaves an empty line between <body> and
  // </body>.
  EXPECT_NE(export_html("", "").find("<body>\n\n</body>\n</html>"), std::string::npos);
}

}  // namespace
}  // namespace quillmere::documents
