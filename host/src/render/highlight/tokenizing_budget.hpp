#pragma once
// The time that tokenizing one code block may take. Compiling patterns and reading grammars do
// not count: each happens once per process, and counting it would leave a block uncoloured on
// its first render only.

#include <chrono>

namespace quillmere::highlight {

using Clock = std::chrono::steady_clock;

// Counts the time while it lives as preparation; a timer inside another counts nothing more.
class PreparationTimer {
 public:
  PreparationTimer();
  ~PreparationTimer();
  PreparationTimer(const PreparationTimer&) = delete;
  PreparationTimer& operator=(const PreparationTimer&) = delete;

 private:
  Clock::time_point start_;
  bool outermost_;
};

// Thrown where tokenizing finds its budget spent.
struct BudgetSpent {};

class TokenizingBudget {
 public:
  explicit TokenizingBudget(Clock::duration budget);
  static TokenizingBudget unlimited();
  bool passed() const;
  void spend() { end_ = Clock::time_point::min(); }

 private:
  TokenizingBudget() = default;
  Clock::time_point end_ = Clock::time_point::max();  // on the clock with preparation taken out
};

}  // namespace quillmere::highlight
