#include "render/highlight/tokenizing_budget.hpp"

#include <time.h>

#include <algorithm>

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

// Read without a system call; times preparation on the wall clock.
Clock::duration wall_time() { return Clock::now().time_since_epoch(); }

// The same clock as it stood at the last timer tick, at most a tick (a few milliseconds) behind,
// for a third of the cost: the budget reads it before every search, only to tell when the CPU
// clock is worth reading, so it notices its end at most a tick late.
Clock::duration coarse_wall_time() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

struct PreparationTime {
  Clock::duration cpu{0};
  Clock::duration wall{0};
};

thread_local PreparationTime preparation_time;
thread_local int open_timers = 0;

Clock::duration cpu_without_preparation() { return thread_cpu_time() - preparation_time.cpu; }
Clock::duration wall_without_preparation() { return coarse_wall_time() - preparation_time.wall; }

}  // namespace

PreparationTimer::PreparationTimer()
    : cpu_start_(thread_cpu_time()), wall_start_(wall_time()), outermost_(open_timers++ == 0) {}

PreparationTimer::~PreparationTimer() {
  --open_timers;
  if (!outermost_) return;
  preparation_time.cpu += thread_cpu_time() - cpu_start_;
  preparation_time.wall += wall_time() - wall_start_;
}

TokenizingBudget::TokenizingBudget(Clock::duration budget) : TokenizingBudget(unlimited().part(budget)) {}

TokenizingBudget TokenizingBudget::unlimited() { return TokenizingBudget(); }

TokenizingBudget TokenizingBudget::part(Clock::duration budget) const {
  TokenizingBudget part;
  if (cpu_end_ == Clock::duration::min()) {
    part.spend();
    return part;
  }
  const Clock::duration cpu = cpu_without_preparation();
  part.cpu_end_ = std::min(cpu_end_, cpu + budget);
  part.wall_check_ = wall_without_preparation() + (part.cpu_end_ - cpu);
  return part;
}

bool TokenizingBudget::passed() const {
  if (cpu_end_ == Clock::duration::min()) return true;
  const Clock::duration wall = wall_without_preparation();
  if (wall < wall_check_) return false;
  const Clock::duration left = cpu_end_ - cpu_without_preparation();
  if (left <= Clock::duration::zero()) {
    // Asked again for every block after the document's budget: the CPU clock is not read again.
    cpu_end_ = Clock::duration::min();
    return true;
  }
  wall_check_ = wall + left;
  return false;
}

}  // namespace quillmere::highlight
