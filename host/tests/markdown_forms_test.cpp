// The HTML forms that code-block highlighting, image vetting and the page rely on.
#include <gtest/gtest.h>

#include <string_view>

#include "render/markdown/render_html.hpp"

namespace quillmere::markdown_tests {
namespace {

// One row of the table: Markdown input and the exact HTML that render_html must return for it. The
// fields view string literals, which live for the whole program, so the array can be constexpr. A
// view also keeps bytes such as a byte-order mark exactly as written.
struct FormCase {
  // Says what the row shows, as a result rather than as an input. SCOPED_TRACE prints it with any
  // failure in the loop, so a distinct name is what tells which row failed.
  std::string_view name;
  // Given whole to a single render_html call, and it need not end in a line feed. With "```\nlast"
  // the fence is left open at the end, yet the expected HTML still ends that line and closes the
  // block. Empty input and input that is only a byte-order mark both give empty HTML. So a leading
  // mark is removed before any block is read, while the same bytes at the start of a later line
  // stay paragraph text.
  std::string_view markdown;
  // Every block ends in a line feed, and attribute order and quoting are fixed. Text escapes only
  // &, <, > and the double quote, leaving single quotes raw. A link destination instead writes a
  // single quote as &#x27;. It percent-encodes the double quote, angle brackets, square brackets,
  // backslash, backtick, braces, pipe and non-ASCII bytes, and it keeps ^, ~ and an existing %20.
  // A space is accepted only inside angle brackets and becomes %20.
  std::string_view html;
};

// The first rows pin the shapes other code reads. A fence's class is "language-" plus the first
// word of the info string; it has no class without info and no text when it has no lines, which is
// the form the code-block highlighter matches. An image writes src, alt and then title, with alt
// as plain text, so emphasis marks vanish and raw tags come out escaped. A table always writes a
// head and a body, even with no body rows, and a text-align style only on aligned columns.
constexpr FormCase form_cases[] = {
    {"empty text gives empty html", "", ""},
    {"only & < > and double quote are escaped", "a & b < c > d \"e\" 'f'\n",
     "<p>a &amp; b &lt; c &gt; d &quot;e&quot; 'f'</p>\n"},
    {"no smart punctuation", "\"quote\" -- dash...\n", "<p>&quot;quote&quot; -- dash...</p>\n"},
    {"heading attributes stay text", "# Title {#id .class}\n", "<h1>Title {#id .class}</h1>\n"},
    {"fence class is the first word of the info string", "```rust ignore\nfn x() {}\n```\n",
     "<pre><code class=\"language-rust\">fn x() {}\n</code></pre>\n"},
    {"fence without info has no class", "```\nplain\n```\n", "<pre><code>plain\n</code></pre>\n"},
    {"fence without lines has no text", "```python\n```\n", "<pre><code class=\"language-python\"></code></pre>\n"},
    {"unclosed fence still ends its last line", "```\nlast", "<pre><code>last\n</code></pre>\n"},
    {"code text is escaped", "    <b>&\n", "<pre><code>&lt;b&gt;&amp;\n</code></pre>\n"},
    {"raw html passes through", "<script>alert(1)</script>\n", "<script>alert(1)</script>\n"},
    {"strikethrough", "~~gone~~\n", "<p><del>gone</del></p>\n"},
    {"single tilde is text", "~no~\n", "<p>~no~</p>\n"},
    {"task list items", "- [ ] open\n- [x] done\n",
     "<ul>\n<li><input disabled=\"\" type=\"checkbox\"/>\nopen</li>\n"
     "<li><input disabled=\"\" type=\"checkbox\" checked=\"\"/>\ndone</li>\n</ul>\n"},
    {"table alignment styles", "| l | c | r | n |\n|:--|:-:|--:|---|\n| 1 | 2 | 3 | 4 |\n",
     "<table><thead><tr><th style=\"text-align: left\">l</th><th style=\"text-align: center\">c</th>"
     "<th style=\"text-align: right\">r</th><th>n</th></tr></thead><tbody>\n"
     "<tr><td style=\"text-align: left\">1</td><td style=\"text-align: center\">2</td>"
     "<td style=\"text-align: right\">3</td><td>4</td></tr>\n</tbody></table>\n"},
    {"a table first in a footnote definition or an item follows the opening directly", "[^n]: |a|\n|-|\n\n- |b|\n  |-|\n",
     "<div class=\"footnote-definition\" id=\"n\"><sup class=\"footnote-definition-label\">1</sup><table><thead><tr>"
     "<th>a</th></tr></thead><tbody>\n</tbody></table>\n</div>\n<ul>\n<li><table><thead><tr><th>b</th></tr></thead><tbody>\n"
     "</tbody></table>\n</li>\n</ul>\n"},
    {"footnotes numbered by first meeting, definition where it stands", "b[^b] a[^a]\n\n[^a]: A\n\n[^c]: C\n",
     "<p>b<sup class=\"footnote-reference\"><a href=\"#b\">1</a></sup> a<sup class=\"footnote-reference\">"
     "<a href=\"#a\">2</a></sup></p>\n<div class=\"footnote-definition\" id=\"a\"><sup class=\"footnote-definition-label\">"
     "2</sup>\n<p>A</p>\n</div>\n<div class=\"footnote-definition\" id=\"c\"><sup class=\"footnote-definition-label\">3"
     "</sup>\n<p>C</p>\n</div>\n"},
    {"image without title", "![a *b*](/x.png)\n", "<p><img src=\"/x.png\" alt=\"a b\" /></p>\n"},
    {"image with title", "![a](/x.png \"T & t\")\n", "<p><img src=\"/x.png\" alt=\"a\" title=\"T &amp; t\" /></p>\n"},
    {"image destination with a space only in angle brackets", "![a](x y.png) ![b](<x y.png>)\n",
     "<p>![a](x y.png) <img src=\"x%20y.png\" alt=\"b\" /></p>\n"},
    {"destination escaping", "[l](a&b'c\"d<>[]\\\\`{}|^~%20\xC3\xA9)\n",
     "<p><a href=\"a&amp;b&#x27;c%22d%3C%3E%5B%5D%5C%60%7B%7D%7C^~%20%C3%A9\">l</a></p>\n"},

    // Faults found by fuzzing against pulldown-cmark, each named for what broke.
    {"indented text in a block quote opened on a paragraph's next line is code, not lazy text", "> a\n>>     code\n",
     "<blockquote>\n<p>a</p>\n<blockquote>\n<pre><code>code\n</code></pre>\n</blockquote>\n</blockquote>\n"},
    {"indented text in a list item opened on a paragraph's next line is code", "a\n-     code\n",
     "<p>a</p>\n<ul>\n<li>\n<pre><code>code\n</code></pre>\n</li>\n</ul>\n"},
    {"a code span closes after an earlier longer opener found no closer", "`` a` b` ` c` ` d\n",
     "<p>`` a<code> b</code> <code> c</code> ` d</p>\n"},
    {"a task box alone on its line ends the item's first line", "- [ ] \nnot in the item\n",
     "<ul>\n<li><input disabled=\"\" type=\"checkbox\"/>\n</li>\n</ul>\n<p>not in the item</p>\n"},
    {"a task box alone on its line makes the list loose", "- [ ] \n  b\n",
     "<ul>\n<li><input disabled=\"\" type=\"checkbox\"/>\n<p>b</p>\n</li>\n</ul>\n"},
    {"a task box is followed by block content", "- [ ] # heading\n- [x] > quote\n",
     "<ul>\n<li><input disabled=\"\" type=\"checkbox\"/>\n<h1>heading</h1>\n</li>\n<li><input disabled=\"\" "
     "type=\"checkbox\" checked=\"\"/>\n<blockquote>\n<p>quote</p>\n</blockquote>\n</li>\n</ul>\n"},
    {"a footnote reference after an exclamation mark drops the mark", "a![^1]\n",
     "<p>a<sup class=\"footnote-reference\"><a href=\"#1\">1</a></sup></p>\n"},
    {"an indented delimiter row starting with a pipe makes no table", "|a|\n |-|\n", "<p>|a|\n|-|</p>\n"},
    {"a table header needs an unescaped pipe", "\\|a\n|-|\n", "<p>|a\n|-|</p>\n"},
    {"a tab in a delimiter row makes it none", "|a|\n|-\t|\n\n|b|\n-\t\n", "<p>|a|\n|-\t|</p>\n<h2>|b|</h2>\n"},
    {"a footnote definition does not interrupt a lazily continued paragraph", "- a\n[^n]: x\n",
     "<ul>\n<li>a\n<sup class=\"footnote-reference\"><a href=\"#n\">1</a></sup>: x</li>\n</ul>\n"},
    {"a footnote reference before another one or before []", "[^a][^b] [^c][]\n",
     "<p><sup class=\"footnote-reference\"><a href=\"#a\">1</a></sup><sup class=\"footnote-reference\"><a href=\"#b\">2"
     "</a></sup> <sup class=\"footnote-reference\"><a href=\"#c\">3</a></sup></p>\n"},
    {"a footnote label holds no bracket", "[^a[^a'b]: y\n",
     "<p>[^a<sup class=\"footnote-reference\"><a href=\"#a'b\">1</a></sup>: y</p>\n"},
    {"a footnote label is never a link reference definition", "> [^x]: /u\n",
     "<blockquote>\n<div class=\"footnote-definition\" id=\"x\"><sup class=\"footnote-definition-label\">1</sup>\n"
     "<p>/u</p>\n</div>\n</blockquote>\n"},
    {"runs of white space in a footnote label count as one space", "[^a\tb] [^a\n b]\n",
     "<p><sup class=\"footnote-reference\"><a href=\"#a b\">1</a></sup> <sup class=\"footnote-reference\"><a href=\"#a b\">1"
     "</a></sup></p>\n"},
    {"raw html in an image description stays as text", "![a <b>](i)\n", "<p><img src=\"i\" alt=\"a &lt;b&gt;\" /></p>\n"},
    {"a table wins over a setext heading", "a|\n---\n", "<table><thead><tr><th>a</th></tr></thead><tbody>\n</tbody></table>\n"},
    {"an html tag line continues a list item's paragraph lazily", "- item one\n<br>\n- item **two**\n",
     "<ul>\n<li>item one\n<br></li>\n<li>item <strong>two</strong></li>\n</ul>\n"},
    {"an html tag line continues a quoted paragraph lazily", "> Quoted\n<img src=\"p.png\">\nand *more*\n",
     "<blockquote>\n<p>Quoted\n<img src=\"p.png\">\nand <em>more</em></p>\n</blockquote>\n"},
    {"a closing pre tag alone starts an html block", "</pre>\n", "</pre>\n"},
    {"a closing script tag alone starts an html block that runs to a blank line", "a\n\n</script>\n*b*\n",
     "<p>a</p>\n</script>\n*b*\n"},
    {"table rows that look like an ordered list or an html tag stay rows", "| a | b |\n|---|---|\n7) seven\n<br>\n",
     "<table><thead><tr><th>a</th><th>b</th></tr></thead><tbody>\n<tr><td>7) seven</td><td></td></tr>\n"
     "<tr><td><br></td><td></td></tr>\n</tbody></table>\n"},
    {"a footnote definition keeps a list item's paragraph after a blank line", "[^2]: note\n- a\n\n  para\n\nout\n",
     "<div class=\"footnote-definition\" id=\"2\"><sup class=\"footnote-definition-label\">1</sup>\n<p>note</p>\n"
     "<ul>\n<li>\n<p>a</p>\n<p>para</p>\n</li>\n</ul>\n<p>out</p>\n</div>\n"},
    {"a blank line directly in a footnote definition still ends it", "[^1]: a\n> q\n\nout\n",
     "<div class=\"footnote-definition\" id=\"1\"><sup class=\"footnote-definition-label\">1</sup>\n<p>a</p>\n"
     "<blockquote>\n<p>q</p>\n</blockquote>\n</div>\n<p>out</p>\n"},
    {"a blank footnote label is no footnote reference", "[^ ]\n", "<p>[^ ]</p>\n"},
    {"an empty footnote label is an ordinary link definition", "[^]: /url\n\n[^]\n", "<p><a href=\"/url\">^</a></p>\n"},
    {"an item begins with at most one blank line, however indented", "-\n  \n  text\n",
     "<ul>\n<li></li>\n</ul>\n<p>text</p>\n"},
    {"link reference definitions in an item count as a block for looseness", "- [a]: /l\n\n  text\n",
     "<ul>\n<li>\n<p>text</p>\n</li>\n</ul>\n"},
    {"a lone pipe over a dash is a heading, not a table", "|\n-\n", "<h2>|</h2>\n"},
    // A blank line in a fence is its text, not a gap between blocks: in pulldown-cmark,
    // commonmark.js, cmark-gfm and md4c alike the list stays tight.
    {"a fence left open by the end of its item keeps the list tight", "- ~~~\n\n- a\n",
     "<ul>\n<li>\n<pre><code>\n</code></pre>\n</li>\n<li>a</li>\n</ul>\n"},
    {"a fence left open by the end of a nested item keeps both lists tight", "- b\n  - ~~~\n\n  - c\n",
     "<ul>\n<li>b\n<ul>\n<li>\n<pre><code>\n</code></pre>\n</li>\n<li>c</li>\n</ul>\n</li>\n</ul>\n"},
    // Removed definitions fill the lines between their neighbours, and only those.
    {"link reference definitions after other blocks in an item keep the list tight", "- a\n  # h\n  [x]: /u\n- b\n",
     "<ul>\n<li>a\n<h1>h</h1>\n</li>\n<li>b</li>\n</ul>\n"},
    {"several runs of link reference definitions in an item keep the list tight",
     "- # a\n  [x]: /u\n  # h\n  [y]: /v\n  # i\n- b\n",
     "<ul>\n<li>\n<h1>a</h1>\n<h1>h</h1>\n<h1>i</h1>\n</li>\n<li>b</li>\n</ul>\n"},
    // A footnote definition in a container is written where it stands, never as text.
    {"a footnote definition in a list item is written in the item", "1. x\n\n   [^n]: body\n\ny[^n]\n",
     "<ol>\n<li>\n<p>x</p>\n<div class=\"footnote-definition\" id=\"n\"><sup class=\"footnote-definition-label\">1"
     "</sup>\n<p>body</p>\n</div>\n</li>\n</ol>\n<p>y<sup class=\"footnote-reference\"><a href=\"#n\">1</a></sup></p>\n"},
    // pulldown-cmark drops a definition that opens a quote or an item, or shows it as text when
    // other blocks came before; cmark-gfm keeps it. It is written where it stands.
    {"a footnote definition opening a list item is written in the item", "- [^1]: note\n",
     "<ul>\n<li>\n<div class=\"footnote-definition\" id=\"1\"><sup class=\"footnote-definition-label\">1</sup>\n"
     "<p>note</p>\n</div>\n</li>\n</ul>\n"},
    {"a footnote definition opening a block quote after other blocks is written in the quote", "a\n\n> [^x]: in quote\n",
     "<p>a</p>\n<blockquote>\n<div class=\"footnote-definition\" id=\"x\"><sup class=\"footnote-definition-label\">1"
     "</sup>\n<p>in quote</p>\n</div>\n</blockquote>\n"},
    {"a footnote definition with nothing after its label takes the next line", "[^n]:\nx\n",
     "<div class=\"footnote-definition\" id=\"n\"><sup class=\"footnote-definition-label\">1</sup>\n<p>x</p>\n</div>\n"},
    {"a tab before a fence in an item counts as columns for the code's indentation", "- a\n\t~~~\n    y\n",
     "<ul>\n<li>a\n<pre><code>y\n</code></pre>\n</li>\n</ul>\n"},
    // pulldown-cmark reads "[^b]: x" here as a link definition and drops it; cmark-gfm makes two
    // definitions. Nested, the first would take in what follows up to a blank line.
    {"a footnote definition right after an empty one is the next definition", "[^a]:\n[^b]: x\n\ny\n",
     "<div class=\"footnote-definition\" id=\"a\"><sup class=\"footnote-definition-label\">1</sup></div>\n"
     "<div class=\"footnote-definition\" id=\"b\"><sup class=\"footnote-definition-label\">2</sup>\n<p>x</p>\n</div>\n"
     "<p>y</p>\n"},
    // Link definitions are read as soon as they end, as in pulldown-cmark, so a paragraph of them
    // only neither holds back a footnote definition nor keeps the next lines from being a table.
    {"a footnote definition after link definitions is a definition", "> [x]: /u\n> [^n]: note\n\n[l][x]\n",
     "<blockquote>\n<div class=\"footnote-definition\" id=\"n\"><sup class=\"footnote-definition-label\">1</sup>\n"
     "<p>note</p>\n</div>\n</blockquote>\n<p><a href=\"/u\">l</a></p>\n"},
    {"a footnote definition after a link definition and text still does not interrupt", "[x]: /u\ntext\n[^n]: note\n",
     "<p>text\n<sup class=\"footnote-reference\"><a href=\"#n\">1</a></sup>: note</p>\n"},
    {"a table after link definitions is a table", "- [x]: /u\n  |a|\n  |-|\n  [l][x]\n",
     "<ul>\n<li><table><thead><tr><th>a</th></tr></thead><tbody>\n<tr><td><a href=\"/u\">l</a></td></tr>\n</tbody>"
     "</table>\n</li>\n</ul>\n"},
    // The rest of a task box's line is item content that opens no footnote definition: as in
    // pulldown-cmark and cmark-gfm, "[^label]:" there is a link definition when it parses as one
    // (and vanishes), else text.
    {"a footnote definition after a task box is a link definition", "- [ ] [^m]: a\n  b\n\nx[^m]\n",
     "<ul>\n<li><input disabled=\"\" type=\"checkbox\"/>\nb</li>\n</ul>\n<p>x<sup class=\"footnote-reference\"><a "
     "href=\"#m\">1</a></sup></p>\n"},
    {"an empty footnote definition after a task box is text", "- [ ] [^n]:\n",
     "<ul>\n<li><input disabled=\"\" type=\"checkbox\"/>\n<sup class=\"footnote-reference\"><a href=\"#n\">1</a></sup>:"
     "</li>\n</ul>\n"},
    {"a footnote definition on the line after a task box is a definition", "- [ ] \n  [^m]: x\n",
     "<ul>\n<li><input disabled=\"\" type=\"checkbox\"/>\n<div class=\"footnote-definition\" id=\"m\"><sup "
     "class=\"footnote-definition-label\">1</sup>\n<p>x</p>\n</div>\n</li>\n</ul>\n"},
    // A task box alone on its line leaves the line blank for the lists around it too.
    {"a nested task box alone on its line makes the outer list loose", "- a\n  - [ ] \n  b\n",
     "<ul>\n<li>\n<p>a</p>\n<ul>\n<li><input disabled=\"\" type=\"checkbox\"/>\n</li>\n</ul>\n<p>b</p>\n</li>\n</ul>\n"},
    {"a task box alone in an item opened on the line of its parent item loosens the outer list", "- - [x] \n- b\n",
     "<ul>\n<li>\n<ul>\n<li><input disabled=\"\" type=\"checkbox\" checked=\"\"/>\n</li>\n</ul>\n</li>\n<li>\n<p>b</p>\n"
     "</li>\n</ul>\n"},
    {"a task box alone in a quoted item loosens the list around the quote", "- > - [x] \n  b\n",
     "<ul>\n<li>\n<blockquote>\n<ul>\n<li><input disabled=\"\" type=\"checkbox\" checked=\"\"/>\n</li>\n</ul>\n"
     "</blockquote>\n<p>b</p>\n</li>\n</ul>\n"},
    // Windows editors begin UTF-8 files with a byte-order mark; it hid the first heading.
    {"a leading byte-order mark is no text", "\xEF\xBB\xBF# T\n\xEF\xBB\xBF# U\n",
     "<h1>T</h1>\n<p>\xEF\xBB\xBF# U</p>\n"},
    {"a byte-order mark alone gives nothing", "\xEF\xBB\xBF", ""},
};

// Footnote numbers follow the order in which labels are first met, in references or definitions.
// In "b[^b] a[^a]", b gets 1 although it has no definition, a gets 2, and the definition of c,
// never referenced, gets 3. Each definition is written where it stands, with its number and with
// its label as the id. Numbering restarts with each render_html call, as every row's first
// footnote being 1 shows.
TEST(MarkdownForms, constructs_are_written_in_the_forms_the_page_relies_on) {
  // Looseness follows the blank lines left after block parsing. In "- [ ] \n  b\n" the box alone
  // leaves its line blank, so the item is loose and "b" is its own paragraph; that blank line also
  // loosens every list around the item. A blank line inside an unclosed fence is code text, so "-
  // ~~~\n\n- a\n" stays tight. Removed link reference definitions add no gap of their own.
  for (const FormCase& c : form_cases) {
    // Table rows show that a header line needs an unescaped pipe, and that a delimiter row with a
    // tab, or indented and starting with a pipe, makes no table. Where a table and a setext
    // heading compete, the table wins, but a lone pipe over a dash is a heading. Body rows that
    // look like an ordered list or an HTML tag stay cells, and missing cells are written empty.
    SCOPED_TRACE(c.name);
    // Compared as whole strings, so a single extra or missing line feed fails the row. The void
    // elements differ in form: the task-box input ends in a slash with no space before it, and
    // adds checked="" last when ticked, while the img element ends in a space and a slash.
    EXPECT_EQ(markdown::render_html(c.markdown), c.html);
  }
}

}  // namespace
}  // namespace quillmere::markdown_tests
