#pragma once
// The time that tokenizing one code block may take, in CPU time of the thread that tokenizes.
// Compiling patterns and reading grammars do not count: each happens once per process, and
// counting it would leave a block uncoloured on its first render only.

#include <chrono>

namespace quillmere::highlight {

using Clock = std::chrono::steady_clock;

// Counts its thread's time while it lives as preparation; a timer inside another counts nothing
// more. A thread that waits for another's preparation spends no CPU time meanwhile.
class PreparationTimer {
 public:
  PreparationTimer();
  ~PreparationTimer();
  PreparationTimer(const PreparationTimer&) = delete;
  PreparationTimer& operator=(const PreparationTimer&) = delete;

 private:
  Clock::duration start_;
  bool outermost_;
};

// Thrown where tokenizing finds its budget spent.
struct BudgetSpent {};

class TokenizingBudget {
 public:
  explicit TokenizingBudget(Clock::duration budget);
  static TokenizingBudget unlimited();
  bool passed() const;
  void spend() { end_ = Clock::duration::min(); }

 private:
  TokenizingBudget() = default;
  Clock::duration end_ = Clock::duration::max();  // thread CPU time with preparation taken out
};

}  // namespace quillmere::highlight
