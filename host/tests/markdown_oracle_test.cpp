// Byte-for-byte agreement with Debian's pulldown-cmark (-T -F -S -L), the renderer whose HTML
// forms the page relies on, over the CommonMark examples, our extension fixture and every
// Markdown file under /usr/share/doc.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string_view>

#include "markdown_spec_examples.hpp"
#include "render/markdown/render_html.hpp"

namespace quillmere::markdown_tests {
namespace {

constexpr const char* oracle = "/usr/bin/pulldown-cmark";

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

std::string run_oracle(const std::string& markdown) {
  char path[] = "/tmp/quillmere-markdown-oracle-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "<mkstemp failed>";
  const bool written = write(fd, markdown.data(), markdown.size()) == static_cast<ssize_t>(markdown.size());
  close(fd);
  std::string html;
  if (written) {
    const std::string command = std::string(oracle) + " -T -F -S -L < " + path;
    FILE* pipe = popen(command.c_str(), "r");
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

void expect_agreement(const std::string& name, const std::string& markdown) {
  const std::string ours = markdown::render_html(markdown);
  const std::string theirs = run_oracle(markdown);
  if (ours == theirs) return;
  EXPECT_EQ(without_spaces_before_line_ends(ours), without_spaces_before_line_ends(theirs)) << name;
}

class MarkdownOracle : public testing::Test {
 protected:
  void SetUp() override {
    if (access(oracle, X_OK) != 0) GTEST_SKIP() << "pulldown-cmark is not installed";
  }
};

TEST_F(MarkdownOracle, commonmark_examples_agree_except_where_the_oracle_departs_from_commonmark) {
  for (const SpecExample& example : load_spec_examples()) {
    const std::string ours = markdown::render_html(example.markdown);
    const std::string theirs = run_oracle(example.markdown);
    const bool listed = examples_where_oracle_departs.count(example.number) != 0;
    if (listed) {
      // A listed example must still be one where we give CommonMark's HTML.
      EXPECT_EQ(ours, example.html) << "example " << example.number;
    } else {
      EXPECT_EQ(ours, theirs) << "example " << example.number << "\n" << example.markdown;
    }
  }
}

TEST_F(MarkdownOracle, extension_fixture_documents_agree) {
  const std::vector<std::string> documents = fixture_documents();
  ASSERT_GT(documents.size(), 30u);
  for (std::size_t i = 0; i < documents.size(); ++i) {
    expect_agreement("fixture document " + std::to_string(i + 1) + ":\n" + documents[i], documents[i]);
  }
}

TEST_F(MarkdownOracle, markdown_files_under_usr_share_doc_agree) {
  std::error_code error;
  int files = 0;
  for (auto it = std::filesystem::recursive_directory_iterator("/usr/share/doc", error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (error) break;
    if (!it->is_regular_file(error) || it->path().extension() != ".md") continue;
    ++files;
    expect_agreement(it->path().string(), read_file(it->path().string()));
  }
  RecordProperty("files", files);
}

// Without link reference or footnote definitions, blocks are written while the rest is parsed,
// once the tree holds a few thousand; a megabytes-long document hands over many times.
TEST_F(MarkdownOracle, long_documents_without_definitions_agree_when_written_as_they_are_parsed) {
  std::vector<std::string> paths;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator("/usr/share/doc", error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (error) break;
    if (it->is_regular_file(error) && it->path().extension() == ".md") paths.push_back(it->path().string());
  }
  std::sort(paths.begin(), paths.end());
  std::string files;
  for (const std::string& path : paths) {
    const std::string text = read_file(path);
    if (text.find("]:") == std::string::npos) files += text + "\n\n";
  }
  std::string fixtures;
  for (const std::string& document : fixture_documents())
    if (document.find("]:") == std::string::npos) fixtures += document + "\n\n";
  std::string repeated;
  while (repeated.size() < (1 << 20)) repeated += fixtures;
  for (const auto& [name, text] : {std::pair{"Markdown files", files}, std::pair{"fixture documents", repeated}}) {
    ASSERT_GT(text.size(), 1u << 20) << name;
    const std::string streamed = markdown::render_html(text);
    // An unused definition at the end makes the whole tree be built first.
    EXPECT_TRUE(streamed == markdown::render_html(text + "[never used]: /x\n")) << name;
    expect_agreement(name, text);
  }
}

}  // namespace
}  // namespace quillmere::markdown_tests
