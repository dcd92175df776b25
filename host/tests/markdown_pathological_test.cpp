// Inputs that make naive parsers quadratic or overflow the stack (after cmark's
// test/pathological_tests.py), at sizes where such a parser would take seconds.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "render/markdown/render_html.hpp"

namespace quillmere::markdown_tests {
namespace {

// The whole size is reserved up front, so building inputs of hundreds of kilobytes does not regrow
// the string; a count of 0 gives an empty text.
std::string repeat(std::string_view piece, std::size_t count) {
  std::string text;
  text.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

// Each case pairs the name shown by SCOPED_TRACE, its input, and a check on the rendered HTML.
struct PathologicalCase {
  const char* name;
  std::string markdown;
  // The check looks only for a telltale fragment showing whether the construct became markup or
  // stayed text. No time is measured, so a quadratic or deeply recursive renderer shows up as a
  // slow run or a crashed test.
  std::function<bool(const std::string&)> check;
};

bool contains(const std::string& html, std::string_view part) { return html.find(part) != std::string::npos; }
// rfind with position 0 only compares at the front, making it a prefix test, and the size check
// keeps the compare from starting before the text when the end is longer than the HTML.
bool starts_and_ends(const std::string& html, std::string_view start, std::string_view end) {
  return html.rfind(start, 0) == 0 && html.size() >= end.size() && html.compare(html.size() - end.size(), end.size(), end) == 0;
}

TEST(MarkdownPathological, pathological_inputs_render_in_linear_time_without_deep_recursion) {
  // At this size the nested emphasis case alone is 30000 × 7 characters of openers and as many of
  // closers, about 420,000 bytes.
  constexpr std::size_t n = 30000;
  // The checks show which reading was taken: an unclosed HTML comment must come out escaped as
  // "&lt;!--", and an unclosed code span still leaves later backtick pairs to form code.
  const PathologicalCase cases[] = {
      {"nested strong emphasis", repeat("*a **a ", n) + repeat(" a** a*", n),
       [](const std::string& h) { return contains(h, "<em>a <strong>a <em>a"); }},
      {"many emphasis closers with no openers", repeat("a_ ", n), [](const std::string& h) { return !contains(h, "<em>"); }},
      {"many emphasis openers with no closers", repeat("_a ", n), [](const std::string& h) { return !contains(h, "<em>"); }},
      {"many link closers with no openers", repeat("a]", n), [](const std::string& h) { return contains(h, "a]a]"); }},
      {"many link openers with no closers", repeat("[a", n), [](const std::string& h) { return contains(h, "[a[a"); }},
      {"mismatched openers and closers", repeat("*a_ ", n), [](const std::string& h) { return !contains(h, "<em>"); }},
      {"openers and closers multiple of 3", "a**b" + repeat("c* ", n), [](const std::string& h) { return !contains(h, "<em>"); }},
      {"link openers and emph closers", repeat("[ a_", n), [](const std::string& h) { return !contains(h, "<em>"); }},
      {"pattern [ (](", repeat("[ (](", n), [](const std::string& h) { return contains(h, "[ (]("); }},
      {"nested brackets", repeat("[", n) + "a" + repeat("]", n), [](const std::string& h) { return contains(h, "[[a]]"); }},
      {"nested block quotes", repeat("> ", n) + "a\n",
       [](const std::string& h) { return starts_and_ends(h, "<blockquote>\n<blockquote>", "</blockquote>\n"); }},
      {"nested list items", [] {
         std::string text;
         // Line i is indented 2 × i spaces, so each item nests inside the one before. The last
         // line has 3998 spaces, the input holds about four million spaces in all, and the nesting
         // is 2000 levels deep.
         for (std::size_t i = 0; i < 2000; ++i) text += std::string(2 * i, ' ') + "- a\n";
         return text;
       }(),
       [](const std::string& h) { return starts_and_ends(h, "<ul>\n<li>a\n<ul>", "</ul>\n"); }},
      {"deeply nested lists on one line", repeat("- ", n) + "a\n",
       [](const std::string& h) { return starts_and_ends(h, "<ul>\n<li>\n<ul>", "</ul>\n"); }},
      {"backtick runs of growing length", [] {
         std::string text;
         // The runs grow from 1 to 599 backticks, each followed by "a". Since no two runs have the
         // same length, no code span can close, and the check expects no <code> at all.
         for (std::size_t i = 1; i < 600; ++i) text += std::string(i, '`') + "a";
         return text;
       }(),
       [](const std::string& h) { return !contains(h, "<code>"); }},
      {"unclosed code spans", repeat("`a``", n), [](const std::string& h) { return contains(h, "<code>"); }},
      {"unclosed html comments", "a" + repeat("<!-- ", n), [](const std::string& h) { return contains(h, "&lt;!-- &lt;!--"); }},
      {"unclosed processing instructions", "a" + repeat("<?x ", n), [](const std::string& h) { return contains(h, "&lt;?x"); }},
      {"unclosed cdata", "a" + repeat("<![CDATA[ ", n), [](const std::string& h) { return contains(h, "CDATA"); }},
      {"unclosed declarations", "a" + repeat("<!A ", n), [](const std::string& h) { return contains(h, "&lt;!A"); }},
      {"unclosed inline links", repeat("[a](b ", n), [](const std::string& h) { return contains(h, "[a](b"); }},
      {"nested inline link parentheses", "[a](" + repeat("(", n) + "b" + repeat(")", n) + ")",
       [](const std::string& h) { return !contains(h, "<a "); }},
      {"many link reference definitions and uses", repeat("[a]: /u\n", n) + repeat("[a] ", n),
       [](const std::string& h) { return contains(h, "<a href=\"/u\">a</a>"); }},
      {"long tilde runs", repeat("~~a ", n) + repeat("~", n), [](const std::string& h) { return !contains(h, "<del>"); }},
      {"many table rows and columns", "|" + repeat(" a |", 200) + "\n|" + repeat("---|", 200) + "\n" +
                                          repeat("|" + repeat(" b |", 200) + "\n", 300),
       [](const std::string& h) { return contains(h, "<td>b</td>"); }},
      {"many footnote references", repeat("[^a] ", n) + "\n\n[^a]: x\n",
       [](const std::string& h) { return contains(h, "footnote-definition-label\">1<"); }},
  };
  for (const PathologicalCase& c : cases) {
    // SCOPED_TRACE attaches the case name, so a failure inside the shared loop shows which input
    // caused it.
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.check(markdown::render_html(c.markdown)));
  }
}

}  // namespace
}  // namespace quillmere::markdown_tests
