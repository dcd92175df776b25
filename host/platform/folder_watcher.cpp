/*
 * Watches one folder through inotify on a detached thread, which polls the inotify descriptor and
 * an eventfd and hands each event to the handler as a WatchReport. The watcher and its thread
 * share one State through a shared_ptr, so the descriptors close only when both have let go. watch
 * follows create and runs once. The destructor sets dropped and writes to the eventfd, and after
 * that no report is delivered.
 */
#include "platform/folder_watcher.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/system_error_text.hpp"
#include "util/panic.hpp"

namespace quillmere::platform {

struct FolderWatcher::State {
  int notify_fd = -1;
  int wake_fd = -1;
  std::string folder;
  WatchHandler handler;
  // Set when the watcher is dropped; the thread checks it before every delivery.
  std::atomic<bool> dropped = false;

  ~State() {
    if (notify_fd >= 0) close(notify_fd);
    if (wake_fd >= 0) close(wake_fd);
  }
};

namespace {

// A rename in or out arrives as moved-from or moved-to, which report_for turns into modified.
constexpr std::uint32_t WATCHED_CHANGES = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE |
                                          IN_MOVED_FROM | IN_MOVED_TO;

std::string entry_path(const std::string& folder, const char* name) {
  // Avoids a double slash: "/tmp/" and "/tmp" with the name "a" both give "/tmp/a".
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

WatchReport error_report(std::string what, const std::string& folder) {
  return WatchReport{WatchReportKind::error, {}, std::move(what) + " (" + folder + ")"};
}

// One report per system event; events about the folder itself (no entry name) give none.
std::optional<WatchReport> report_for(const inotify_event& event, const std::string& folder) {
  if (event.mask & IN_Q_OVERFLOW) return error_report("event queue overflowed; changes were lost", folder);
  if (event.len == 0 || event.name[0] == '\0') return std::nullopt;
  std::string path = entry_path(folder, event.name);
  // Create and delete are tested first, so a move or an attribute change falls through to
  // modified.
  if (event.mask & IN_CREATE) return WatchReport{WatchReportKind::created, std::move(path), {}};
  if (event.mask & IN_DELETE) return WatchReport{WatchReportKind::removed, std::move(path), {}};
  if (event.mask & WATCHED_CHANGES) {
    return WatchReport{WatchReportKind::modified, std::move(path), {}, (event.mask & IN_CLOSE_WRITE) != 0};
  }
  return std::nullopt;
}

// Delivers the reports of one read in order; false once the watcher was dropped or the watch ended.
bool deliver_events(FolderWatcher::State& state, const char* buffer, ssize_t length) {
  for (const char* at = buffer; at < buffer + length;) {
    // Each record is a fixed header plus len bytes of padded name, so the next record starts after
    // both.
    const auto& event = *reinterpret_cast<const inotify_event*>(at);
    at += sizeof(inotify_event) + event.len;
    // The kernel has ended the watch, as when the folder is removed, and no event follows.
    if (event.mask & IN_IGNORED) {
      if (!state.dropped) state.handler(error_report("the folder is no longer watched", state.folder));
      return false;
    }
    auto report = report_for(event, state.folder);
    if (!report) continue;
    // Checked before each handler call, so events read before the drop are not delivered after it.
    if (state.dropped) return false;
    state.handler(*report);
  }
  return true;
}

void watch_until_dropped(FolderWatcher::State& state) {
  // Aligned so that each record can be read in place from the buffer.
  alignas(inotify_event) char buffer[64 * 1024];
  while (!state.dropped) {
    pollfd waiting[2] = {{state.notify_fd, POLLIN, 0}, {state.wake_fd, POLLIN, 0}};
    if (poll(waiting, 2, -1) < 0) {
      if (errno == EINTR) continue;
      if (!state.dropped) state.handler(error_report("waiting failed: " + last_system_error_text(), state.folder));
      return;
    }
    // A readable eventfd means the watcher is gone; events still queued are left unread.
    if (state.dropped || waiting[1].revents != 0) return;
    ssize_t length = read(state.notify_fd, buffer, sizeof buffer);
    if (length < 0) {
      // The descriptor is non-blocking, so a read with nothing queued answers EAGAIN and the loop
      // waits again.
      if (errno == EINTR || errno == EAGAIN) continue;
      if (!state.dropped) state.handler(error_report("reading failed: " + last_system_error_text(), state.folder));
      return;
    }
    if (!deliver_events(state, buffer, length)) return;
  }
}

// The thread owns its share of the state, so the watcher can be dropped without waiting for it.
void run_watch_thread(std::shared_ptr<FolderWatcher::State> state) {
  try {
    watch_until_dropped(*state);
  } catch (const Panic&) {
    // The panic hook has already logged it; the watch ends here.
  }
}

}  // namespace

FolderWatcher::FolderWatcher(std::shared_ptr<State> state) : state_(std::move(state)) {}

Result<std::unique_ptr<FolderWatcher>> FolderWatcher::create(WatchHandler handler) {
  auto state = std::make_shared<State>();
  state->handler = std::move(handler);
  // Non-blocking, so a read after poll never stalls the thread.
  state->notify_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (state->notify_fd < 0) return fail(last_system_error_text());
  state->wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // On failure the State is released, and its destructor closes the inotify descriptor already
  // opened.
  if (state->wake_fd < 0) return fail(last_system_error_text());
  return std::unique_ptr<FolderWatcher>(new FolderWatcher(std::move(state)));
}

Result<void> FolderWatcher::watch(const std::string& folder) {
  if (!state_->folder.empty()) panic("a folder watcher watches one folder only");
  if (inotify_add_watch(state_->notify_fd, folder.c_str(), WATCHED_CHANGES | IN_ONLYDIR) < 0) {
    return fail(last_system_error_text());
  }
  state_->folder = folder;
  try {
    // The thread holds its own copy of the shared_ptr, so State stays alive after this watcher is
    // gone.
    std::thread(run_watch_thread, state_).detach();
  } catch (const std::system_error& error) {
    return fail(error.what());
  }
  return {};
}

FolderWatcher::~FolderWatcher() {
  // Set before the wake-up write, so the thread sees it once poll returns.
  state_->dropped = true;
  std::uint64_t one = 1;
  // A full counter already wakes the thread, so a failed write changes nothing.
  [[maybe_unused]] auto written = write(state_->wake_fd, &one, sizeof one);
}

}  // namespace quillmere::platform
