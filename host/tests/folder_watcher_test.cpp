#include "platform/folder_watcher.hpp"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <future>
#include <thread>

#include "watch_test_support.hpp"

namespace quillmere::platform {
namespace {

using test_support::DELIVERY_TIMEOUT;
using test_support::TemporaryFolder;
using test_support::write_file;
using namespace std::chrono_literals;

struct Seen {
  WatchReportKind kind;
  std::string path;
  bool operator==(const Seen&) const = default;
};

using Reports = std::vector<WatchReport>;
// Shared with the handler: a watch thread may finish a report after the test's frame is gone.
using ReportLog = std::shared_ptr<test_support::DeliveryLog<WatchReport>>;

ReportLog new_log() { return std::make_shared<test_support::DeliveryLog<WatchReport>>(); }

std::unique_ptr<FolderWatcher> watch_into(const ReportLog& log, const std::string& folder) {
  auto created = FolderWatcher::create([log](const WatchReport& report) { log->add(report); });
  EXPECT_TRUE(created.ok()) << created.error();
  auto watcher = std::move(created).value();
  auto watched = watcher->watch(folder);
  EXPECT_TRUE(watched.ok()) << watched.error();
  return watcher;
}

bool has_report(const Reports& reports, WatchReportKind kind, const std::string& path) {
  return std::any_of(reports.begin(), reports.end(),
                     [&](const WatchReport& r) { return r.kind == kind && r.path == path; });
}

// True when `expected` occurs in `reports` in this order, other reports allowed between them.
bool occur_in_order(const Reports& reports, const std::vector<Seen>& expected) {
  auto next = expected.begin();
  for (const auto& report : reports) {
    if (next != expected.end() && Seen{report.kind, report.path} == *next) ++next;
  }
  return next == expected.end();
}

TEST(FolderWatcher, reports_creation_writes_attributes_renames_and_removal_in_order) {
  TemporaryFolder folder;
  auto log = new_log();
  auto watcher = watch_into(log, folder.path());
  const std::string a = folder / "a.md";
  const std::string b = folder / "b.md";

  write_file(a, "one");
  chmod(a.c_str(), 0600);
  std::rename(a.c_str(), b.c_str());
  std::remove(b.c_str());

  const std::vector<Seen> expected = {
      {WatchReportKind::created, a},
      {WatchReportKind::modified, a},  // the data written, then the close after writing
      {WatchReportKind::modified, a},
      {WatchReportKind::modified, a},  // the permission change
      {WatchReportKind::modified, a},  // the rename: old name, then new name
      {WatchReportKind::modified, b},
      {WatchReportKind::removed, b},
  };
  EXPECT_TRUE(log->wait_until([&](const Reports& r) { return occur_in_order(r, expected); }));
}

TEST(FolderWatcher, leaves_out_subfolders_and_reports_only_entries_of_its_folder) {
  TemporaryFolder folder;
  std::filesystem::create_directory(folder / "sub");
  auto log = new_log();
  auto watcher = watch_into(log, folder.path());

  write_file(folder / "sub/inner.md", "inside");
  write_file(folder / "sentinel.md", "after");

  ASSERT_TRUE(log->wait_until(
      [&](const Reports& r) { return has_report(r, WatchReportKind::modified, folder / "sentinel.md"); }));
  for (const auto& report : log->entries()) {
    EXPECT_EQ(report.path.rfind(folder / "sub/", 0), std::string::npos) << report.path;
  }
}

TEST(FolderWatcher, refuses_a_missing_folder_and_a_file_with_the_system_text) {
  TemporaryFolder folder;
  write_file(folder / "a.md", "");
  struct Case {
    const char* name;
    std::string folder;
    std::string error;
  };
  const Case cases[] = {
      {"missing", folder / "missing", "No such file or directory (os error 2)"},
      {"a file", folder / "a.md", "Not a directory (os error 20)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto watcher = std::move(FolderWatcher::create([](const WatchReport&) {})).value();
    auto watched = watcher->watch(c.folder);
    ASSERT_FALSE(watched.ok());
    EXPECT_EQ(watched.error(), c.error);
  }
}

// Holds the handler inside its first report until released, to drop or flood the watcher meanwhile.
struct BlockedHandler {
  std::promise<void> release;
  std::future<void> entered;
  ReportLog log = new_log();
  WatchHandler handler;

  BlockedHandler() {
    auto entered_signal = std::make_shared<std::promise<void>>();
    entered = entered_signal->get_future();
    handler = [log = log, entered_signal, released = release.get_future().share()](const WatchReport& report) mutable {
      log->add(report);
      if (entered_signal) {
        entered_signal->set_value();
        entered_signal.reset();
        released.wait();
      }
    };
  }
};

TEST(FolderWatcher, dropping_does_not_wait_for_a_running_handler_and_ends_its_deliveries) {
  TemporaryFolder folder;
  BlockedHandler blocked;
  auto watcher = std::move(FolderWatcher::create(blocked.handler)).value();
  ASSERT_TRUE(watcher->watch(folder.path()).ok());

  write_file(folder / "a.md", "queued behind the blocked report");
  ASSERT_EQ(blocked.entered.wait_for(DELIVERY_TIMEOUT), std::future_status::ready);
  auto dropping = std::async(std::launch::async, [&] { watcher.reset(); });
  EXPECT_EQ(dropping.wait_for(DELIVERY_TIMEOUT), std::future_status::ready);

  // A new watch of the same folder sees the next change; the old one delivers nothing more.
  auto next_log = new_log();
  auto next = watch_into(next_log, folder.path());
  blocked.release.set_value();
  write_file(folder / "b.md", "after the drop");
  ASSERT_TRUE(next_log->wait_until(
      [&](const Reports& r) { return has_report(r, WatchReportKind::modified, folder / "b.md"); }));
  EXPECT_FALSE(has_report(next_log->entries(), WatchReportKind::created, folder / "a.md"));
  EXPECT_EQ(blocked.log->entries().size(), 1u);
}

TEST(FolderWatcher, a_lost_queue_of_changes_gives_an_error_report_and_the_watch_goes_on) {
  TemporaryFolder folder;
  BlockedHandler blocked;
  auto watcher = std::move(FolderWatcher::create(blocked.handler)).value();
  ASSERT_TRUE(watcher->watch(folder.path()).ok());
  const std::string a = folder / "a.md";
  const std::string b = folder / "b.md";
  write_file(a, "");
  write_file(b, "");
  ASSERT_EQ(blocked.entered.wait_for(DELIVERY_TIMEOUT), std::future_status::ready);

  // Alternating two names keeps the system from merging repeats, so the queue fills. A probe of our
  // own, which nobody reads, sees the same changes with the same queue size and fewer queued
  // before them: once a change no longer grows its queue, the watcher's queue has overflowed too.
  const int probe = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(inotify_add_watch(probe, folder.path().c_str(), IN_ATTRIB), 0);
  int queued = 0;
  for (int i = 0;; ++i) {
    ASSERT_LT(i, 1 << 24) << "the probe's queue never filled";
    chmod((i % 2 ? a : b).c_str(), i % 4 < 2 ? 0600 : 0644);
    const int before = queued;
    ASSERT_EQ(ioctl(probe, FIONREAD, &queued), 0);
    if (queued == before) break;
  }
  close(probe);
  blocked.release.set_value();

  ASSERT_TRUE(blocked.log->wait_until([](const Reports& r) {
    return std::any_of(r.begin(), r.end(), [](const WatchReport& report) {
      return report.kind == WatchReportKind::error && report.error.find("overflow") != std::string::npos;
    });
  }));
  write_file(folder / "later.md", "");
  EXPECT_TRUE(blocked.log->wait_until(
      [&](const Reports& r) { return has_report(r, WatchReportKind::created, folder / "later.md"); }));
}

}  // namespace
}  // namespace quillmere::platform
