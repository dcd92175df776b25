#include "render/highlight/tokenizing_budget.hpp"

#include <time.h>

namespace quillmere::highlight {
namespace {

// The budget counts the CPU time of the tokenizing thread, not the clock on the wall: on a
// loaded machine a thread that waits for a core would otherwise spend its budget doing nothing,
// and the same block would come back coloured or not by chance.
Clock::duration thread_cpu_time() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

thread_local Clock::duration preparation_time{0};
thread_local int open_timers = 0;

Clock::duration now_without_preparation() { return thread_cpu_time() - preparation_time; }

}  // namespace

PreparationTimer::PreparationTimer() : start_(thread_cpu_time()), outermost_(open_timers++ == 0) {}

PreparationTimer::~PreparationTimer() {
  --open_timers;
  if (outermost_) preparation_time += thread_cpu_time() - start_;
}

TokenizingBudget::TokenizingBudget(Clock::duration budget) : end_(now_without_preparation() + budget) {}

TokenizingBudget TokenizingBudget::unlimited() { return TokenizingBudget(); }

bool TokenizingBudget::passed() const { return now_without_preparation() >= end_; }

}  // namespace quillmere::highlight
