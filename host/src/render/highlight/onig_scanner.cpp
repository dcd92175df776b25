#include "render/highlight/onig_scanner.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>

#include <oniguruma.h>

namespace quillmere::highlight {
namespace {

// Some grammar patterns backtrack in time that grows with the square of the line or worse
// (JavaScript's on "x<" and a long word: half a second for 5 KB), so one search gets a bound of
// its own; real source lines stay far below it.
constexpr unsigned long MAX_RETRIES_PER_SEARCH = 200000;

// Two ways to find the earliest match of a scanner's patterns. Searching each pattern to the
// line's end and keeping its match serves the next steps, and other scanners that share the
// pattern; trying all patterns at each position in turn stops at the first position that
// matches. The second wins on a short line when the patterns are large, as C++'s are (hundreds
// of bytes on average, most matching nowhere on a given line and costly to try at every position
// of it): a C++ one-liner takes 2.4 times fewer instructions, a JavaScript one 1.5 times. With
// small patterns, as most grammars have, the kept matches save more.
constexpr std::size_t MAX_LINE_BYTES_SEARCHED_AT_ONCE = 1000;
constexpr std::size_t MIN_MEAN_PATTERN_BYTES_SEARCHED_AT_ONCE = 200;

void initialise_oniguruma_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    OnigEncoding encodings[] = {ONIG_ENCODING_UTF8};
    onig_initialize(encodings, 1);
    onig_set_retry_limit_in_search(MAX_RETRIES_PER_SEARCH);
  });
}

bool mentions_g_anchor(const std::string& pattern) {
  for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
    if (pattern[i] != '\\') continue;
    if (pattern[i + 1] == 'G') return true;
    ++i;
  }
  return false;
}

std::string describe_error(int code, OnigErrorInfo* info) {
  OnigUChar text[ONIG_MAX_ERROR_MESSAGE_LEN];
  int length = info ? onig_error_code_to_str(text, code, info) : onig_error_code_to_str(text, code);
  return std::string(reinterpret_cast<char*>(text), length > 0 ? static_cast<std::size_t>(length) : 0);
}

// Groups that took no part in the match are empty spans at the text's end.
void read_captures(const OnigRegion& region, std::size_t text_size, std::vector<CaptureSpan>& out) {
  out.clear();
  for (int group = 0; group < region.num_regs; ++group) {
    if (region.beg[group] < 0) {
      out.push_back({text_size, text_size});
    } else {
      out.push_back({static_cast<std::size_t>(region.beg[group]), static_cast<std::size_t>(region.end[group])});
    }
  }
}

void check_search_result(int result) {
  if (result == ONIGERR_RETRY_LIMIT_IN_SEARCH_OVER || result == ONIGERR_RETRY_LIMIT_IN_MATCH_OVER) {
    throw SearchTooLong{};
  }
  if (result < 0) throw PatternError{describe_error(result, nullptr)};
}

}  // namespace

std::uint64_t next_scan_text_id() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

struct CompiledPattern {
  explicit CompiledPattern(const std::string& source);
  CompiledPattern(const CompiledPattern&) = delete;
  CompiledPattern& operator=(const CompiledPattern&) = delete;
  ~CompiledPattern() { onig_free(regex); }

  re_pattern_buffer* regex = nullptr;
  bool has_g_anchor = false;  // \G depends on the start position, so its result is never reused
  // Last search, reusable while the text is the same and the next start does not pass the match
  // found.
  std::uint64_t cached_text_id = 0;
  std::size_t cached_start = 0;
  bool cached_found = false;
  std::vector<CaptureSpan> cached_captures;
};

CompiledPattern::CompiledPattern(const std::string& source) {
  initialise_oniguruma_once();
  const auto* begin = reinterpret_cast<const OnigUChar*>(source.data());
  OnigErrorInfo info;
  int code = onig_new(&regex, begin, begin + source.size(), ONIG_OPTION_CAPTURE_GROUP, ONIG_ENCODING_UTF8,
                      ONIG_SYNTAX_DEFAULT, &info);
  if (code != ONIG_NORMAL) throw PatternError{describe_error(code, &info) + " in pattern " + source};
  has_g_anchor = mentions_g_anchor(source);
}

std::shared_ptr<CompiledPattern> PatternTable::pattern(const std::string& source) {
  std::weak_ptr<CompiledPattern>& entry = by_source_[source];
  if (auto shared = entry.lock()) return shared;
  auto compiled = std::make_shared<CompiledPattern>(source);
  entry = compiled;
  if (by_source_.size() >= sweep_at_) {
    std::erase_if(by_source_, [](const auto& item) { return item.second.expired(); });
    sweep_at_ = std::max<std::size_t>(1024, by_source_.size() * 2);
  }
  return compiled;
}

OnigScanner::OnigScanner(const std::vector<std::string>& patterns, PatternTable& table) {
  std::vector<OnigRegex> regexes;
  std::size_t total = 0;
  for (const std::string& source : patterns) {
    patterns_.push_back(table.pattern(source));
    regexes.push_back(patterns_.back()->regex);
    total += source.size();
  }
  region_ = onig_region_new();
  if (!regexes.empty() && total / regexes.size() >= MIN_MEAN_PATTERN_BYTES_SEARCHED_AT_ONCE &&
      onig_regset_new(&set_, static_cast<int>(regexes.size()), regexes.data()) != ONIG_NORMAL) {
    set_ = nullptr;
  }
}

OnigScanner::~OnigScanner() {
  onig_region_free(region_, 1);
  if (!set_) return;
  // The patterns belong to the table: take them out, which does not free them, before the set goes.
  for (int i = onig_regset_number_of_regex(set_) - 1; i >= 0; --i) onig_regset_replace(set_, i, nullptr);
  onig_regset_free(set_);
}

std::optional<ScanMatch> OnigScanner::search_all_at_once(const ScanText& text, std::size_t start,
                                                         const TokenizingBudget& budget) {
  if (budget.passed()) throw BudgetSpent{};
  const auto* begin = reinterpret_cast<const OnigUChar*>(text.text.data());
  const auto* end = begin + text.text.size();
  int position = 0;
  int index = onig_regset_search(set_, begin, end, begin + start, end, ONIG_REGSET_POSITION_LEAD, ONIG_OPTION_NONE,
                                 &position);
  if (index == ONIG_MISMATCH) return std::nullopt;
  check_search_result(index);
  ScanMatch match{static_cast<std::size_t>(index), {}};
  read_captures(*onig_regset_get_region(set_, index), text.text.size(), match.captures);
  return match;
}

const std::vector<CaptureSpan>* OnigScanner::search(CompiledPattern& pattern, const ScanText& text, std::size_t start,
                                                    const TokenizingBudget& budget) {
  if (!pattern.has_g_anchor && pattern.cached_text_id == text.id && pattern.cached_start <= start &&
      (!pattern.cached_found || pattern.cached_captures[0].start >= start)) {
    return pattern.cached_found ? &pattern.cached_captures : nullptr;
  }
  // Before each search, not before each reuse: on a long line one step may search dozens of slow
  // patterns.
  if (budget.passed()) throw BudgetSpent{};
  const auto* begin = reinterpret_cast<const OnigUChar*>(text.text.data());
  const auto* end = begin + text.text.size();
  int result = onig_search(pattern.regex, begin, end, begin + start, end, region_, ONIG_OPTION_NONE);
  if (result != ONIG_MISMATCH) check_search_result(result);
  pattern.cached_text_id = text.id;
  pattern.cached_start = start;
  pattern.cached_found = result >= 0;
  pattern.cached_captures.clear();
  if (!pattern.cached_found) return nullptr;
  read_captures(*region_, text.text.size(), pattern.cached_captures);
  return &pattern.cached_captures;
}

std::optional<ScanMatch> OnigScanner::find_next_match(const ScanText& text, std::size_t start,
                                                      const TokenizingBudget& budget) {
  if (set_ && text.text.size() < MAX_LINE_BYTES_SEARCHED_AT_ONCE) return search_all_at_once(text, start, budget);
  const std::vector<CaptureSpan>* best = nullptr;
  std::size_t best_index = 0;
  for (std::size_t i = 0; i < patterns_.size(); ++i) {
    const auto* found = search(*patterns_[i], text, start, budget);
    if (!found) continue;
    if (!best || (*found)[0].start < (*best)[0].start) {
      best = found;
      best_index = i;
      if ((*best)[0].start == start) break;  // nothing can start earlier
    }
  }
  if (!best) return std::nullopt;
  return ScanMatch{best_index, *best};
}

}  // namespace quillmere::highlight
