#include "render/suspicious_content.hpp"

#include <memory>

#include "documents/unicode_text.hpp"
#include "render/diagnostic_line.hpp"
#include "render/limited_regex.hpp"
#include "util/panic.hpp"

namespace quillmere::render {
namespace {

using CompiledPatterns = std::array<std::shared_ptr<const RE2>, SUSPICIOUS_PATTERNS.size()>;

// The regular-expression entries, compiled once per process; plain entries stay empty.
const CompiledPatterns& compiled_patterns() {
  static const CompiledPatterns compiled = [] {
    CompiledPatterns patterns;
    for (std::size_t i = 0; i < SUSPICIOUS_PATTERNS.size(); ++i) {
      if (SUSPICIOUS_PATTERNS[i].kind != PatternKind::regular_expression) continue;
      auto built = build_limited_regex(SUSPICIOUS_PATTERNS[i].entry);
      if (!built.ok()) panic("suspicious-content pattern must be valid: " + built.error());
      patterns[i] = std::move(built).value();
    }
    return patterns;
  }();
  return compiled;
}

bool occurs_in(std::size_t index, std::string_view lowered) {
  const SuspiciousPattern& pattern = SUSPICIOUS_PATTERNS[index];
  if (pattern.kind == PatternKind::plain_text) return lowered.find(pattern.entry) != std::string_view::npos;
  return RE2::PartialMatch(re2::StringPiece(lowered.data(), lowered.size()), *compiled_patterns()[index]);
}

}  // namespace

std::string warn_suspicious_content(std::string_view text) {
  const std::string lowered = documents::to_lower_case(text);
  for (std::size_t i = 0; i < SUSPICIOUS_PATTERNS.size(); ++i) {
    if (!occurs_in(i, lowered)) continue;
    std::string line = "Warning: Suspicious content detected in markdown: ";
    line += SUSPICIOUS_PATTERNS[i].entry;
    write_diagnostic_line(line);
  }
  return std::string(text);
}

}  // namespace quillmere::render
