#include "render/highlight/tokenizing_budget.hpp"

#include <atomic>

namespace quillmere::highlight {
namespace {

std::atomic<Clock::rep> preparation_ticks{0};
thread_local int open_timers = 0;

Clock::time_point now_without_preparation() {
  return Clock::now() - Clock::duration(preparation_ticks.load(std::memory_order_relaxed));
}

}  // namespace

PreparationTimer::PreparationTimer() : start_(Clock::now()), outermost_(open_timers++ == 0) {}

PreparationTimer::~PreparationTimer() {
  --open_timers;
  if (outermost_) preparation_ticks.fetch_add((Clock::now() - start_).count(), std::memory_order_relaxed);
}

TokenizingBudget::TokenizingBudget(Clock::duration budget) : end_(now_without_preparation() + budget) {}

TokenizingBudget TokenizingBudget::unlimited() { return TokenizingBudget(); }

bool TokenizingBudget::passed() const { return now_without_preparation() >= end_; }

}  // namespace quillmere::highlight
