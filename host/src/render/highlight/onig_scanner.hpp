#pragma once
// A set of Oniguruma patterns searched together: the earliest match wins, and of matches starting
// at the same place the pattern listed first. This is the multi-pattern search that TextMate
// grammars are written against.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "render/highlight/tokenizing_budget.hpp"

// Oniguruma's types, declared here so that its "UChar" stays out of files that also use ICU.
struct re_pattern_buffer;
struct re_registers;

namespace quillmere::highlight {

struct CaptureSpan {
  std::size_t start = 0;
  std::size_t end = 0;
  bool empty() const { return end <= start; }
};

struct ScanMatch {
  std::size_t pattern_index = 0;
  std::vector<CaptureSpan> captures;  // group 0 first; unmatched groups are empty spans
};

// One text searched several times; the id tells the scanners' caches when the text changed.
struct ScanText {
  std::string_view text;
  std::uint64_t id = 0;
};

// Thrown when a grammar holds a pattern that Oniguruma refuses.
struct PatternError {
  std::string message;
};

// Thrown when one search backtracks past its bound: a line that costs this much is left uncoloured.
struct SearchTooLong {};

class OnigScanner {
 public:
  explicit OnigScanner(const std::vector<std::string>& patterns);
  OnigScanner(const OnigScanner&) = delete;
  OnigScanner& operator=(const OnigScanner&) = delete;
  ~OnigScanner();

  // Throws BudgetSpent when the budget has passed before one of the patterns' searches.
  std::optional<ScanMatch> find_next_match(const ScanText& text, std::size_t start, const TokenizingBudget& budget);

 private:
  struct Pattern {
    re_pattern_buffer* regex = nullptr;
    bool has_g_anchor = false;  // \G depends on the start position, so its result is never reused
    // Last search of this pattern, reusable while the text is the same and the next start does
    // not pass the match found.
    std::uint64_t cached_text_id = 0;
    std::size_t cached_start = 0;
    bool cached_found = false;
    std::vector<CaptureSpan> cached_captures;
  };

  void release();
  const std::vector<CaptureSpan>* search(Pattern& pattern, const ScanText& text, std::size_t start);

  std::vector<Pattern> patterns_;
  re_registers* region_ = nullptr;
};

// A new id for each text handed to the scanners.
std::uint64_t next_scan_text_id();

}  // namespace quillmere::highlight
