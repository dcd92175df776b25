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
  Clock::duration cpu_start_;
  Clock::duration wall_start_;
  bool outermost_;
};

// Thrown where tokenizing finds its budget spent.
struct BudgetSpent {};

class TokenizingBudget {
 public:
  explicit TokenizingBudget(Clock::duration budget);
  static TokenizingBudget unlimited();
  // A budget from now on that ends with this one at the latest.
  TokenizingBudget part(Clock::duration budget) const;
  // Asked before every search, so it reads the thread's CPU clock (a system call, slower than
  // most searches) only once the wall clock shows that the CPU budget may have passed.
  bool passed() const;
  void spend() { cpu_end_ = Clock::duration::min(); }

 private:
  TokenizingBudget() = default;
  // Thread CPU time with preparation taken out; min once spent or found passed.
  mutable Clock::duration cpu_end_ = Clock::duration::max();
  // A thread's CPU time grows no faster than the wall clock, so before this wall-clock time (with
  // preparation taken out too) cpu_end_ cannot have come.
  mutable Clock::duration wall_check_ = Clock::duration::max();
};

}  // namespace quillmere::highlight
