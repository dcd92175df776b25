/*
 * Tests the code-block highlighter on rendered HTML and the parts it is built from: syntax lookup,
 * tokenizing under a time budget, character-reference decoding, theme scope matching and the
 * styled-HTML writer. highlight_code_blocks decodes a matching block's text, tokenizes it with the
 * syntax found for its language and writes styled spans. A block it cannot highlight comes back
 * unchanged or in an escaped form. Highlighted output is mostly checked by shape through
 * is_highlighted_block, and byte for byte only in the writer tests.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "render/highlight/highlight_code_blocks.hpp"
#include "render/highlight/html_entities.hpp"
#include "render/highlight/styled_html.hpp"
#include "render/highlight/syntax_set.hpp"
#include "render/highlight/theme_set.hpp"
#include "text_difference.hpp"

namespace quillmere::highlight {
namespace {

// Opening tag of every highlighted block, followed by a line feed. The Theme test checks that
// InspiredGitHub's background is #ffffff, the colour written here.
const std::string INSPIRED_PRE = "<pre style=\"background-color:#ffffff;\">\n";

// Checks a highlighted block by its shape: it starts with INSPIRED_PRE, holds a styled span, has
// no code element and ends with a closing pre tag and a line feed, seven characters in all. The
// size test runs before substr, which would throw on a shorter string.
bool is_highlighted_block(const std::string& html) {
  return html.rfind(INSPIRED_PRE, 0) == 0 && html.find("<span style=\"") != std::string::npos &&
         html.find("<code") == std::string::npos && html.size() > 7 && html.substr(html.size() - 7) == "</pre>\n";
}

// A known language is highlighted. A language with no syntax gets the escaped form, which for
// mermaid's text equals the input. A block the matcher rejects (upper-case tags, another
// attribute, an over-long name) passes through untouched.
TEST(HighlightCodeBlocks, blocks_are_highlighted_escaped_or_left_alone) {
  struct Case {
    const char* name;
    std::string html;
    std::string expected;  // empty: must come back highlighted (checked by shape)
  };
  const std::string fenced = "<pre><code class=\"language-python\">print(1)\n</code></pre>\n";
  // 51 characters is over the language-name length the matcher accepts, so this block stays as
  // written.
  const std::string long_language(51, 'a');
  const Case cases[] = {
      {"one-line raw HTML block of class language-py", "<pre><code class=\"language-py\">x = 1</code></pre>\n", ""},
      {"language-JS found through the extension js", "<pre><code class=\"language-JS\">let a = 1;</code></pre>\n", ""},
      {"empty fenced python block", "<pre><code class=\"language-python\"></code></pre>\n", INSPIRED_PRE + "</pre>\n\n"},
      {"mermaid has no syntax and keeps its class",
       "<pre><code class=\"language-mermaid\">graph TD; A--&gt;B</code></pre>\n",
       "<pre><code class=\"language-mermaid\">graph TD; A--&gt;B</code></pre>\n"},
      {"ts is not in the set: escaped form, quote reference decoded",
       "<pre><code class=\"language-ts\">let s = &quot;a&amp;b&quot; &lt; 2</code></pre>",
       "<pre><code class=\"language-ts\">let s = \"a&amp;b\" &lt; 2</code></pre>"},
      {"51-character language does not match", "<pre><code class=\"language-" + long_language + "\">x</code></pre>",
       "<pre><code class=\"language-" + long_language + "\">x</code></pre>"},
      {"upper-case tags do not match", "<PRE><CODE class=\"language-py\">x</CODE></PRE>",
       "<PRE><CODE class=\"language-py\">x</CODE></PRE>"},
      {"another attribute does not match", "<pre><code id=\"a\" class=\"language-py\">x</code></pre>",
       "<pre><code id=\"a\" class=\"language-py\">x</code></pre>"},
      {"ordinary multi-line fenced block passes through", fenced, fenced},
      {"no code block at all", "<p>text &amp; more</p>\n", "<p>text &amp; more</p>\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = highlight_code_blocks(c.html);
    if (c.expected.empty()) {
      // For the empty python block the output is INSPIRED_PRE, a closing pre tag and two line
      // feeds. Dropping the last character leaves the highlighted block itself.
      std::string block = out.substr(0, out.size() - 1);  // the writer's line feed follows
      EXPECT_TRUE(is_highlighted_block(block)) << out;
      EXPECT_EQ(out.back(), '\n');
    } else {
      EXPECT_EQ(out, c.expected);
    }
  }
}

TEST(HighlightCodeBlocks, two_blocks_on_one_line_are_replaced_each_by_itself) {
  std::string out = highlight_code_blocks(
      "<p><pre><code class=\"language-py\">a</code></pre> and <pre><code class=\"language-mermaid\">b</code></pre></p>");
  // The first block's highlighted form ends with its closing tag and line feed, and the untouched
  // text follows it directly. Finding this tail therefore shows that the mermaid block and the
  // paragraph text were left as they were.
  auto and_at = out.find("</pre>\n and <pre><code class=\"language-mermaid\">b</code></pre></p>");
  ASSERT_NE(and_at, std::string::npos) << out;
  // The block starts after the three-character opening p tag. and_at + 7 is the end of its closing
  // tag and line feed, so the substring has length and_at + 4.
  EXPECT_TRUE(is_highlighted_block(out.substr(3, and_at + 7 - 3))) << out;
}

// Every block in a longer document must give exactly its standalone output, whatever came before
// it. The list mixes repeats, the same code under another language, and code that differs in one
// character.
TEST(HighlightCodeBlocks, a_block_standing_again_comes_out_as_it_does_alone) {
  const std::string a = "<pre><code class=\"language-py\">x = [1, 2]  # a</code></pre>";
  const std::string b = "<pre><code class=\"language-js\">let y = `${x}`;</code></pre>";
  const std::string b_other_language = "<pre><code class=\"language-py\">let y = `${x}`;</code></pre>";
  const std::string a_other_code = "<pre><code class=\"language-py\">x = [1, 2]  # b</code></pre>";
  const std::string mermaid = "<pre><code class=\"language-mermaid\">A--&gt;B</code></pre>";
  const std::vector<std::string> blocks = {a, b, a, mermaid, b_other_language, a, a_other_code, mermaid, b, a};
  std::string document;
  std::string expected;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const std::string between = "\n<p>" + std::to_string(i) + "</p>\n";
    document += blocks[i] + between;
    expected += highlight_code_blocks(blocks[i]) + between;
  }
  EXPECT_TRUE(test_support::same_text(expected, highlight_code_blocks(document)));
}

TEST(HighlightCodeBlocks, character_references_are_highlighted_as_the_characters) {
  std::string out = highlight_code_blocks("<pre><code class=\"language-python\">a &lt; b &amp;&amp; c</code></pre>");
  EXPECT_TRUE(is_highlighted_block(out)) << out;
  // The characters decoded from the references are tokenized, then escaped once when the spans are
  // written.
  EXPECT_NE(out.find("&lt;"), std::string::npos);
  EXPECT_NE(out.find("&amp;&amp;"), std::string::npos);
  EXPECT_EQ(out.find("&amp;lt;"), std::string::npos) << "decoded before highlighting, escaped once after";
}

// The text a reader sees: tags dropped, the five escapes decoded.
std::string shown_text(std::string_view html) {
  std::string tagless;
  for (std::size_t i = 0; i < html.size(); ++i) {
    // Jumps i to the tag's closing bracket; the loop's ++i then moves past it, so nothing inside a
    // tag is kept.
    if (html[i] == '<') i = html.find('>', i);
    else tagless += html[i];
  }
  // Tags are stripped before decoding, so an escaped tag inside the code stays visible text
  // instead of being dropped.
  return decode_html_entities(tagless);
}

TEST(HighlightCodeBlocks, a_line_feed_written_as_a_reference_stays_a_line_break) {
  for (std::string code : {"a = 1&#10;b = 2", "a = 1&#10;&#10;# c&#10;"}) {
    SCOPED_TRACE(code);
    std::string out = highlight_code_blocks("<pre><code class=\"language-py\">" + code + "</code></pre>");
    EXPECT_TRUE(is_highlighted_block(out)) << out;
    // Stripping tags leaves the line feed after INSPIRED_PRE's opening tag and the one after the
    // closing tag. Between them, "a = 1&#10;b = 2" must read as two real lines.
    EXPECT_EQ(shown_text(out), "\n" + decode_html_entities(code) + "\n");
  }
}

TEST(HighlightCodeBlocks, a_line_past_the_length_limit_keeps_the_escaped_form) {
  const std::string at_limit(10000, 'a');
  EXPECT_TRUE(is_highlighted_block(highlight_code_blocks("<pre><code class=\"language-js\">" + at_limit + "</code></pre>")));
  // Any line counts, here the second; the escaped form keeps the decoded line feed.
  const std::string past_limit(10001, 'a');
  // The escaped form writes "&amp;" back, but the line-feed reference comes out as a raw line
  // feed, just as the ts case shows for "&quot;".
  EXPECT_EQ(highlight_code_blocks("<pre><code class=\"language-js\">a &amp;&#10;" + past_limit + "</code></pre>"),
            "<pre><code class=\"language-js\">a &amp;\n" + past_limit + "</code></pre>");
}

TEST(SyntaxSet, tokenizing_fails_once_its_budget_is_spent) {
  const SyntaxSet& set = default_syntax_set();
  const Syntax* javascript = set.find_syntax_by_token("js");
  ASSERT_NE(javascript, nullptr);
  TokenizingBudget unlimited = TokenizingBudget::unlimited();
  EXPECT_TRUE(set.tokenize(*javascript, "let a = 1;", unlimited).ok());
  TokenizingBudget spent(Clock::duration::zero());
  // A zero-length budget has already passed, so tokenizing the same line that succeeded unlimited
  // must report an error.
  EXPECT_FALSE(set.tokenize(*javascript, "let a = 1;", spent).ok());
}

TEST(TokenizingBudget, time_spent_waiting_does_not_count) {
  // A loaded machine can keep the thread off a core for longer than the whole budget.
  TokenizingBudget budget(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // 30 ms of sleep is six times the 5 ms budget, but it uses no thread CPU time, so the budget
  // must not have passed.
  EXPECT_FALSE(budget.passed());
}

TEST(TokenizingBudget, passes_once_the_thread_has_worked_through_it) {
  // The CPU clock is read only when the wall clock says it may have passed; that must still come.
  const TokenizingBudget budget(std::chrono::milliseconds(5));
  // An upper bound on wall time, so a budget that never passes fails the test instead of hanging
  // it.
  const auto give_up = Clock::now() + std::chrono::seconds(30);
  volatile unsigned long work = 0;
  while (!budget.passed() && Clock::now() < give_up) ++work;
  EXPECT_TRUE(budget.passed());
}

// part(d) passes at d or when its whole passes, whichever comes first. A zero whole with an
// hour-long part passes, an hour whole with a zero part passes, and an hour of each does not.
// spend() makes even an unlimited budget's parts pass.
TEST(TokenizingBudget, a_part_ends_with_its_whole_at_the_latest) {
  EXPECT_TRUE(TokenizingBudget(Clock::duration::zero()).part(std::chrono::hours(1)).passed());
  const TokenizingBudget whole(std::chrono::hours(1));
  EXPECT_TRUE(whole.part(Clock::duration::zero()).passed());
  EXPECT_FALSE(whole.part(std::chrono::hours(1)).passed());
  TokenizingBudget spent = TokenizingBudget::unlimited();
  spent.spend();
  EXPECT_TRUE(spent.part(std::chrono::hours(1)).passed());
}

// Named, decimal and hex references all decode to UTF-8. An unknown name, a bare '&' and "&#;"
// with no digits stay as written, and "&#0;" is not returned as a zero byte.
TEST(HtmlEntities, named_and_numeric_references_are_decoded) {
  EXPECT_EQ(decode_html_entities("&lt;&gt;&amp;&quot;&#39;&#x41;&#66;&eacute;&NotEqualTilde;"),
            "<>&\"'AB\xc3\xa9\xe2\x89\x82\xcc\xb8");
  EXPECT_EQ(decode_html_entities("&nosuch; & &#; &#0;"), "&nosuch; & &#; \xef\xbf\xbd");
}

TEST(SyntaxSet, lookup_searches_extensions_from_the_last_syntax_then_names) {
  const SyntaxSet& set = default_syntax_set();
  EXPECT_GE(set.syntaxes().size(), 75u);
  struct Case {
    const char* token;
    const char* syntax;  // nullptr: none
  };
  // Lookup ignores letter case (JS, YML) but nothing else: " py" with a leading space finds
  // nothing. "bash" and "ruby" are found by name, and ts, typescript and mermaid have no syntax.
  const Case cases[] = {
      {"py", "Python"},     {"JS", "JavaScript"}, {"bash", "Bourne Again Shell (bash)"},
      {"YML", "YAML"},      {"md", "Markdown"},   {"ruby", "Ruby"},
      {"typescript", nullptr}, {"ts", nullptr},   {"mermaid", nullptr},
      {" py", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    const Syntax* found = set.find_syntax_by_token(c.token);
    if (!c.syntax) {
      // found->name is read only when the expectation fails, and then found is not null.
      EXPECT_EQ(found, nullptr) << found->name;
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->name, c.syntax);
    }
  }
}

// Builds the path outermost first. Each node holds the path so far as its parent, plus the new
// name, and the innermost node is returned.
ScopePath path_of(std::initializer_list<const char*> names) {
  ScopePath path;
  for (const char* name : names) path = std::make_shared<const ScopeNode>(ScopeNode{path, name});
  return path;
}

TEST(Theme, scope_selectors_match_as_in_textmate) {
  const ThemeSet& themes = default_theme_set();
  ASSERT_EQ(themes.size(), 7u);
  const Theme& theme = themes.at("InspiredGitHub");
  EXPECT_EQ(css_color(theme.defaults().background), "#ffffff");
  EXPECT_EQ(css_color(theme.defaults().foreground), "#323232");
  struct Case {
    const char* name;
    ScopePath scopes;
    const char* foreground;
    std::uint8_t font_style;
  };
  // A selector matches a scope name as a prefix ending at a dot, so "constantly" falls back to the
  // defaults. A scope with no rule takes an outer scope's style. A descendant selector beats a
  // plain one when its parent scope is on the path.
  const Case cases[] = {
      {"no rule: the defaults", path_of({"source.python", "meta.plain"}), "#323232", 0},
      {"prefix on dot-separated names", path_of({"source.js", "constant.numeric.integer.decimal"}), "#0086b3", 0},
      {"not a prefix at a dot", path_of({"source.js", "constantly"}), "#323232", 0},
      {"font style with colour", path_of({"source.python", "comment.line.number-sign"}), "#969896", FONT_ITALIC},
      {"inherited from an outer scope", path_of({"source.js", "string.quoted", "punctuation.definition.string.begin"}),
       "#183691", 0},
      {"descendant selector wins when the parent is there",
       path_of({"source.js", "string.regexp.characterclass", "punctuation.definition.string.begin"}), "#a71d5d", 0},
      {"keyword is bold", path_of({"source.js", "keyword.control.flow"}), "#a71d5d", FONT_BOLD},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Style style = theme.style_for(c.scopes);
    EXPECT_EQ(css_color(style.foreground), c.foreground);
    EXPECT_EQ(style.font_style, c.font_style);
  }
  // A colour that is not fully opaque gets its alpha as a fourth lower-case hex pair: 0x80 becomes
  // "80".
  EXPECT_EQ(css_color(Color{0x12, 0xab, 0x00, 0x80}), "#12ab0080");
}

TEST(StyledHtml, equal_runs_and_white_space_join_the_open_span) {
  const Theme& theme = default_theme_set().at("InspiredGitHub");
  ScopePath keyword = path_of({"source.js", "keyword"});
  ScopePath plain = path_of({"source.js"});
  std::string_view line = "a b  c'\"";
  // Tokens 1 and 3 to 5 are plain but only spaces, so they stay in the open bold span with "a" and
  // "b". "c" opens the plain span, and the quotes share it, written as &#39; and &quot;.
  std::vector<std::vector<Token>> tokens = {{{0, 1, keyword}, {1, 2, plain}, {2, 3, keyword}, {3, 5, plain},
                                             {5, 6, plain}, {6, 9, plain}}};
  EXPECT_EQ(styled_html({line}, tokens, theme),
            INSPIRED_PRE + "<span style=\"font-weight:bold;color:#a71d5d;\">a b  </span>"
                           "<span style=\"color:#323232;\">c&#39;&quot;</span></pre>\n");
}

TEST(StyledHtml, every_scope_path_keeps_its_own_style_however_many_a_block_holds) {
  const Theme& theme = default_theme_set().at("InspiredGitHub");
  std::vector<ScopePath> paths;  // each its own, keywords and plain text in turn
  for (int i = 0; i < 40; ++i) paths.push_back(i % 2 ? path_of({"source.js"}) : path_of({"source.js", "keyword"}));
  std::string line;
  std::vector<std::vector<Token>> tokens(1);
  std::string expected = INSPIRED_PRE;
  for (std::size_t i = 0; i < 120; ++i) {  // each path used three times
    // i % 40 keeps the parity of i because 40 is even. For example, token 41 uses paths[1], which
    // is plain, so the style changes on every character and no spans join.
    tokens[0].push_back({i, i + 1, paths[i % paths.size()]});
    line += 'x';
    expected += i % 2 ? "<span style=\"color:#323232;\">x</span>"
                      : "<span style=\"font-weight:bold;color:#a71d5d;\">x</span>";
  }
  EXPECT_TRUE(test_support::same_text(expected + "</pre>\n", styled_html({line}, tokens, theme)));
}

}  // namespace
}  // namespace quillmere::highlight
