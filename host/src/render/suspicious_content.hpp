#pragma once
// A report-only pass over Markdown text: it names patterns that often carry scripts. Nothing is
// removed; the page's sanitiser is what keeps scripts out.

#include <array>
#include <string>
#include <string_view>

namespace quillmere::render {

enum class PatternKind { plain_text, regular_expression };

struct SuspiciousPattern {
  std::string_view entry;
  PatternKind kind;
};

// Sought as in a lower-cased copy of the text, in this order. The one regular expression has its
// own matcher (see suspicious_content.cpp), so this table is the only place for the entries.
inline constexpr std::array<SuspiciousPattern, 5> SUSPICIOUS_PATTERNS = {{
    {"<script", PatternKind::plain_text},
    {"javascript:", PatternKind::plain_text},
    {"data:text/html", PatternKind::plain_text},
    {"vbscript:", PatternKind::plain_text},
    {"on[a-z]*=", PatternKind::regular_expression},
}};

// Writes "Warning: Suspicious content detected in markdown: <entry>" to standard error once for
// each entry found (however often), in table order, and returns the text it was given (not a
// copy: the text may be a whole document, and nothing changes it).
std::string_view warn_suspicious_content(std::string_view text);

}  // namespace quillmere::render
