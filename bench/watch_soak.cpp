// Soak of the watch of the open file: many own saves must stay silent, many outside writes must
// each be reported; prints the delay from an outside write to its first "file-changed".

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "documents/save_markdown_file.hpp"
#include "documents/watch.hpp"
#include "watch_test_support.hpp"

namespace {

using namespace quillmere;
using namespace quillmere::documents;
using Clock = std::chrono::steady_clock;

// Rounds in each of the three phases: paced own saves, back-to-back own saves and outside writes.
constexpr int ROUNDS = 1000;

// Counts that the watch thread raises and the soak waits on, with a deadline.
struct Counters {
  // Guards event_times and sentinel_reports, which both the watch thread's callbacks and main read
  // and change.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Clock::time_point> event_times;
  int sentinel_reports = 0;

  // The condition is checked under the lock and gets the Counters itself. The result is false if
  // it still does not hold after DELIVERY_TIMEOUT.
  template <class Condition>
  bool wait_until(Condition condition) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, test_support::DELIVERY_TIMEOUT, [&] { return condition(*this); });
  }
  std::size_t events() {
    std::lock_guard lock(mutex);
    return event_times.size();
  }
};

struct Soak {
  test_support::TemporaryFolder folder;
  const std::string file = folder / "soak.md";
  const std::string sentinel = folder / "sentinel.txt";
  WatcherControl& control = *new WatcherControl;  // outlives the watch thread, as the app's does
  // Shared, so the lambdas given to the sender and the watcher keep the counters alive as long as
  // they do.
  std::shared_ptr<Counters> counters = std::make_shared<Counters>();

  // The watch as start_watching_file makes it, with a handler that also counts the sentinel's
  // reports once handled, so the soak can tell when every earlier report has been through it.
  bool start() {
    // Each event the watch sends counts once, with its arrival time, whatever its two arguments
    // are.
    EventSender send = [counters = counters](const std::string&, const std::string&) {
      std::lock_guard lock(counters->mutex);
      counters->event_times.push_back(Clock::now());
      counters->changed.notify_all();
    };
    if (!start_watching_file(file, send, control)) return false;
    // Built from the watched path that start_watching_file stored in control, so that call must
    // succeed first.
    WatchHandlerState state{send, *control.lock()->watched_path, file, &control};
    auto created = platform::FolderWatcher::create(
        [state, counters = counters, sentinel = sentinel](const platform::WatchReport& report) {
          on_watch_event(state, report);
          if (report.path != sentinel) return;
          std::lock_guard lock(counters->mutex);
          ++counters->sentinel_reports;
          counters->changed.notify_all();
        });
    // The watch covers the whole folder, so writes to the sentinel are reported beside those to
    // the watched file.
    if (!created || !created.value()->watch(folder.path())) return false;
    control.lock()->watcher = std::move(created).value();
    return true;
  }

  // The count is read before the sentinel is written, so a sentinel report from an earlier call
  // cannot end this wait. The result is false on timeout.
  bool wait_until_handled_so_far() {
    int before;
    {
      std::lock_guard lock(counters->mutex);
      before = counters->sentinel_reports;
    }
    test_support::write_file(sentinel, "");
    return counters->wait_until([before](Counters& c) { return c.sentinel_reports > before; });
  }
};

// Gives the number of events raised by ROUNDS own saves. The last wait makes sure the reports of
// the final saves have been handled before counting.
std::size_t own_saves(Soak& soak, bool wait_between) {
  const std::size_t before = soak.counters->events();
  for (int i = 0; i < ROUNDS; ++i) {
    if (!save_markdown_file(soak.file, "own save " + std::to_string(i), soak.control)) std::puts("save failed");
    if (wait_between) soak.wait_until_handled_so_far();
  }
  soak.wait_until_handled_so_far();
  return soak.counters->events() - before;
}

double microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

}  // namespace

int main() {
  Soak soak;
  test_support::write_file(soak.file, "start");
  if (!soak.start()) {
    std::puts("the watch did not start");
    return 1;
  }

  // Only the paced phase is expected to stay silent. The burst figure is printed but does not
  // decide the exit code.
  const std::size_t paced_events = own_saves(soak, true);
  const std::size_t burst_events = own_saves(soak, false);
  std::printf("own saves, each after the last was handled: %d saves, %zu events (want 0)\n", ROUNDS, paced_events);
  std::printf("own saves, back to back:                    %d saves, %zu events (a report handled after the\n"
              "  next save armed its digest finds the older bytes)\n",
              ROUNDS, burst_events);

  std::vector<double> delays;
  int missed = 0;
  for (int i = 0; i < ROUNDS; ++i) {
    // Taken before the write, so event_times[before] is the first event after it.
    const std::size_t before = soak.counters->events();
    const Clock::time_point written = Clock::now();
    test_support::write_file(soak.file, "outside write " + std::to_string(i));
    if (soak.counters->wait_until([before](Counters& c) { return c.event_times.size() > before; })) {
      std::lock_guard lock(soak.counters->mutex);
      delays.push_back(microseconds(soak.counters->event_times[before] - written));
    } else {
      ++missed;
    }
    // Draining the reports of this write keeps late ones from being counted against the next
    // round.
    soak.wait_until_handled_so_far();
  }
  // Sorted so that delays[size / 2] is the median; with 1000 delays that is index 500.
  std::sort(delays.begin(), delays.end());
  std::printf("outside writes: %d writes, %d without an event (want 0)\n", ROUNDS, missed);
  if (!delays.empty()) {
    std::printf("write to first event: median %.0f us, worst %.0f us\n", delays[delays.size() / 2], delays.back());
  }
  stop_watching_file(soak.control);
  // Succeeds only when the paced saves raised no event and every outside write was reported.
  return paced_events == 0 && missed == 0 ? 0 : 1;
}
