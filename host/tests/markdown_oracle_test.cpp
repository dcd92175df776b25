// Byte-for-byte agreement with Debian's pulldown-cmark (-T -F -S -L), the renderer whose HTML
// forms the page relies on, over the CommonMark examples, our extension fixture and the Markdown
// files under node_modules (real READMEs, pinned by the lock file, the same on every machine).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string_view>

#include "markdown_spec_examples.hpp"
#include "render/markdown/render_html.hpp"
#include "text_difference.hpp"

namespace quillmere::markdown_tests {
namespace {

using test_support::same_text;

constexpr const char* oracle = "/usr/bin/pulldown-cmark -T -F -S -L";
// The second judge where pulldown-cmark departs from CommonMark (npm commonmark, pinned).
constexpr const char* commonmark_js = "node " QUILLMERE_SOURCE_DIR "/node_modules/commonmark/bin/commonmark";

// Examples where pulldown-cmark 0.9.2 departs from CommonMark 0.31.2; we follow CommonMark.
const std::map<int, std::string_view> examples_where_oracle_departs = {
    {150, "keeps none of the indentation before the first line of an HTML block"},
    {175, "writes an HTML block right after <li> instead of on a new line"},
    {183, "keeps none of the indentation of an HTML block's line"},
    {184, "keeps none of the indentation of an HTML block's line"},
    {191, "keeps none of the indentation of an HTML block's lines"},
    {354, "treats symbols (Unicode S categories) as not punctuation for emphasis (pre-0.31 rule)"},
    {556, "keeps one space before a soft line break"},
    {587, "keeps one space before a soft line break"},
    {625, "reads a comment holding \"--\" as text (pre-0.31 comment rule)"},
    {626, "reads <!--> and <!---> as text (pre-0.31 comment rule)"},
    {649, "keeps one space before a soft line break"},
};

// pulldown-cmark keeps a single space before a soft line break and at the end of a paragraph,
// which CommonMark strips. Outputs that agree once such spaces are dropped count as agreeing.
std::string without_spaces_before_line_ends(std::string_view html) {
  std::string result;
  result.reserve(html.size());
  for (std::size_t i = 0; i < html.size(); ++i) {
    if (html[i] == ' ' && (html.substr(i + 1, 1) == "\n" || html.substr(i + 1, 2) == "</")) continue;
    result += html[i];
  }
  return result;
}

// In a table cell, pulldown-cmark 0.9.2 keeps the backslash of "\|" inside a code span, where
// GFM takes the pipe as escaped for the cell and drops the backslash (GFM example 200): the
// oracle's HTML with that backslash dropped stands for GFM's.
std::string with_cell_pipes_unescaped_in_code(std::string_view html) {
  std::string result;
  result.reserve(html.size());
  bool in_cell = false;
  bool in_code = false;
  for (std::size_t i = 0; i < html.size(); ++i) {
    const std::string_view rest = html.substr(i);
    if (rest.starts_with("<td") || (rest.starts_with("<th") && !rest.starts_with("<thead"))) in_cell = true;
    if (rest.starts_with("</td>") || rest.starts_with("</th>")) in_cell = false;
    if (rest.starts_with("<code>")) in_code = true;
    if (rest.starts_with("</code>")) in_code = false;
    if (in_cell && in_code && rest.starts_with("\\|")) continue;
    result += html[i];
  }
  return result;
}

// What the command writes for the Markdown on its standard input.
std::string run_renderer(const std::string& command, const std::string& markdown) {
  char path[] = "/tmp/quillmere-markdown-oracle-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "<mkstemp failed>";
  const bool written = write(fd, markdown.data(), markdown.size()) == static_cast<ssize_t>(markdown.size());
  close(fd);
  std::string html;
  if (written) {
    FILE* pipe = popen((command + " < " + path).c_str(), "r");
    char buffer[65536];
    for (std::size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) html.append(buffer, n);
    if (pipe) pclose(pipe);
  }
  std::remove(path);
  return html;
}

std::vector<std::string> fixture_documents() {
  const std::string text = read_file(QUILLMERE_TEST_FIXTURES "/markdown/extensions.md");
  const std::string separator = "\n=== next document ===\n";
  std::vector<std::string> documents;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + separator.size()) {
    documents.push_back(text.substr(start, at - start));
  }
  documents.push_back(text.substr(start));
  return documents;
}

// Every Markdown file under node_modules, in the order of their paths.
std::vector<std::string> markdown_files_under_node_modules() {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(QUILLMERE_SOURCE_DIR "/node_modules")) {
    if (entry.is_regular_file() && entry.path().extension() == ".md") paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

testing::AssertionResult agrees_with_a_judge(const std::string& markdown) {
  const std::string ours = markdown::render_html(markdown);
  const std::string theirs = run_renderer(oracle, markdown);
  if (ours == theirs) return testing::AssertionSuccess();
  testing::AssertionResult relaxed = same_text(
      without_spaces_before_line_ends(with_cell_pipes_unescaped_in_code(theirs)), without_spaces_before_line_ends(ours));
  if (relaxed || ours == run_renderer(commonmark_js, markdown)) return testing::AssertionSuccess();
  return relaxed << "\n(against pulldown-cmark; commonmark.js does not give our HTML either)";
}

class MarkdownOracle : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(access("/usr/bin/pulldown-cmark", X_OK), 0) << "pulldown-cmark is missing: run scripts/setup.sh";
  }
};

TEST_F(MarkdownOracle, commonmark_examples_agree_except_where_the_oracle_departs_from_commonmark) {
  for (const SpecExample& example : load_spec_examples()) {
    const std::string ours = markdown::render_html(example.markdown);
    const bool listed = examples_where_oracle_departs.count(example.number) != 0;
    if (listed) {
      // A listed example must still be one where we give CommonMark's HTML.
      EXPECT_EQ(ours, example.html) << "example " << example.number;
    } else {
      EXPECT_EQ(ours, run_renderer(oracle, example.markdown)) << "example " << example.number << "\n"
                                                              << example.markdown;
    }
  }
}

TEST_F(MarkdownOracle, extension_fixture_documents_agree) {
  const std::vector<std::string> documents = fixture_documents();
  ASSERT_GT(documents.size(), 30u);
  for (std::size_t i = 0; i < documents.size(); ++i) {
    EXPECT_TRUE(agrees_with_a_judge(documents[i])) << "fixture document " << i + 1 << ":\n" << documents[i];
  }
}

// A README ending in a list, then an ASCII-art banner that continues it: in a code span the
// banner opens, pulldown-cmark takes a backslash at a line's start as an escape, which
// CommonMark does not. commonmark.js, which follows CommonMark, judges it.
TEST_F(MarkdownOracle, where_the_oracle_departs_from_commonmark_commonmark_js_judges) {
  const std::string markdown = read_file(QUILLMERE_TEST_FIXTURES "/markdown/oracle_departs_from_commonmark.md");
  ASSERT_FALSE(same_text(run_renderer(oracle, markdown), markdown::render_html(markdown)))
      << "the fixture no longer shows where pulldown-cmark departs";
  EXPECT_TRUE(agrees_with_a_judge(markdown));
}

TEST_F(MarkdownOracle, markdown_files_under_node_modules_agree) {
  const std::vector<std::string> paths = markdown_files_under_node_modules();
  ASSERT_GT(paths.size(), 100u) << "too few Markdown files under node_modules: run scripts/setup.sh";
  for (const std::string& path : paths) EXPECT_TRUE(agrees_with_a_judge(read_file(path))) << path;
}

// Without link reference or footnote definitions, blocks are written while the rest is parsed,
// once the tree holds a few thousand; a megabytes-long document hands over many times.
TEST_F(MarkdownOracle, long_documents_without_definitions_agree_when_written_as_they_are_parsed) {
  std::string files;
  for (const std::string& path : markdown_files_under_node_modules()) {
    const std::string text = read_file(path);
    if (text.find("]:") == std::string::npos) files += text + "\n\n";
  }
  std::string fixtures;
  for (const std::string& document : fixture_documents())
    if (document.find("]:") == std::string::npos) fixtures += document + "\n\n";
  ASSERT_GT(files.size(), 100'000u);
  for (const auto& [name, piece] : {std::pair{"Markdown files", files}, std::pair{"fixture documents", fixtures}}) {
    std::string text;
    while (text.size() < (2u << 20)) text += piece;
    const std::string streamed = markdown::render_html(text);
    // An unused definition at the end makes the whole tree be built first.
    EXPECT_TRUE(same_text(markdown::render_html(text + "[never used]: /x\n"), streamed)) << name;
    EXPECT_TRUE(agrees_with_a_judge(text)) << name;
  }
}

}  // namespace
}  // namespace quillmere::markdown_tests
