/*
 * Tests warn_suspicious_content, which searches a lower-cased copy of the text for five patterns.
 * It writes one warning per pattern found, in table order and once each however often it occurs,
 * and returns the text unchanged. The cases probe case folding, letter runs before an equals sign,
 * and Unicode lower-casing that changes byte lengths.
 */
#include "render/suspicious_content.hpp"

#include <gtest/gtest.h>

#include <string>

#include "stderr_capture.hpp"

namespace quillmere::render {
namespace {

using render_test::with_stderr;

// The expected line quotes the table entry itself, not the matched text.
std::string warning(const std::string& entry) {
  return "Warning: Suspicious content detected in markdown: " + entry + "\n";
}

TEST(WarnSuspiciousContent, writes_one_line_per_entry_found_in_table_order_and_returns_the_text) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // on[a-z]*= needs only ASCII letters between "on" and "=". So version=2 matches, while on1= and
  // on-click= do not. After lower-casing, the Kelvin sign is the letter k and counts, but the long
  // s stays outside a to z.
  const Case cases[] = {
      {"empty text", "", ""},
      {"plain prose", "# Notes\n\nNothing to see, one = two.\n", ""},
      {"script element in capitals", "<SCRIPT>alert(1)</SCRIPT>", warning("<script")},
      {"scheme in a code block, mixed case", "```\nJavaScript:void(0)\n```\n", warning("javascript:")},
      {"html data URL", "[x](DATA:Text/HTML,<b>hi</b>)", warning("data:text/html")},
      {"vbscript scheme", "VBScript:MsgBox", warning("vbscript:")},
      {"event attribute", "<img onerror=x>", warning("on[a-z]*=")},
      {"on directly before an equals sign", "on=1", warning("on[a-z]*=")},
      {"letters on at the end of a longer word", "version=2", warning("on[a-z]*=")},
      {"upper-case attribute", "<div ONLOAD=go()>", warning("on[a-z]*=")},
      {"a digit between on and the equals sign", "on1=2 and on-click=3", ""},
      {"entries reported in table order, not text order, once each",
       "vbscript: <script> <script> <ScRiPt>", warning("<script") + warning("vbscript:")},
      {"all five", "onx= vbscript: data:text/html javascript: <script", 
       warning("<script") + warning("javascript:") + warning("data:text/html") + warning("vbscript:") +
           warning("on[a-z]*=")},
      // Full lower-casing maps U+0130 to "i" plus a combining dot, which breaks the word; the
      // simple mapping would give a bare "i".
      {"dotted capital I lower-cases to two characters", "<SCR\xC4\xB0PT>", ""},
      {"lower-casing that changes byte lengths keeps later matches", "\xC8\xBA\xC8\xBA ONCLICK=", warning("on[a-z]*=")},
      // The Kelvin sign is the one character outside ASCII that lower-cases to an ASCII letter.
      {"the Kelvin sign lower-cases to the letter k", "on\xE2\x84\xAA=1", warning("on[a-z]*=")},
      {"the long s stays outside a to z", "on\xC5\xBF=1", ""},
      {"an equals sign after a letter run without on", "xno= ob= n=", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto [returned, written] = with_stderr([&] { return warn_suspicious_content(c.text); });
    EXPECT_EQ(written, c.expected);
    // Whatever is found, the returned text equals the input byte for byte.
    EXPECT_EQ(returned, c.text);
  }
}

}  // namespace
}  // namespace quillmere::render
