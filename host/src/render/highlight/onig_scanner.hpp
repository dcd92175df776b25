#pragma once
// A set of Oniguruma patterns searched together: the earliest match wins, and of matches starting
// at the same place the pattern listed first. This is the multi-pattern search that TextMate
// grammars are written against.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "render/highlight/tokenizing_budget.hpp"

// Oniguruma's types, declared here so that its "UChar" stays out of files that also use ICU.
struct re_pattern_buffer;
struct re_registers;
struct OnigRegSetStruct;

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

struct CompiledPattern;

// Compiled patterns by their text. The same pattern stands in many rules' scanners (a grammar's
// expression patterns in every rule that may hold an expression), and scanners that share one
// compiled pattern share its last search too, so a line is not searched again with it for each
// scanner: two searches of three in JavaScript. A pattern lives while a scanner holds it.
class PatternTable {
 public:
  std::shared_ptr<CompiledPattern> pattern(const std::string& source);

 private:
  std::unordered_map<std::string, std::weak_ptr<CompiledPattern>> by_source_;
  std::size_t sweep_at_ = 1024;  // patterns that no scanner holds any more are dropped from here
};

class OnigScanner {
 public:
  OnigScanner(const std::vector<std::string>& patterns, PatternTable& table);
  OnigScanner(const OnigScanner&) = delete;
  OnigScanner& operator=(const OnigScanner&) = delete;
  ~OnigScanner();

  // Throws BudgetSpent when the budget has passed before one of the patterns' searches.
  std::optional<ScanMatch> find_next_match(const ScanText& text, std::size_t start, const TokenizingBudget& budget);

 private:
  const std::vector<CaptureSpan>* search(CompiledPattern& pattern, const ScanText& text, std::size_t start,
                                         const TokenizingBudget& budget);

  std::optional<ScanMatch> search_all_at_once(const ScanText& text, std::size_t start, const TokenizingBudget& budget);

  std::vector<std::shared_ptr<CompiledPattern>> patterns_;
  re_registers* region_ = nullptr;
  OnigRegSetStruct* set_ = nullptr;  // the same patterns, searched position by position
};

// A new id for each text handed to the scanners.
std::uint64_t next_scan_text_id();

}  // namespace quillmere::highlight
