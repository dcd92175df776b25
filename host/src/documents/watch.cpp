#include "documents/watch.hpp"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

#include "documents/markdown_files.hpp"
#include "documents/path_parts.hpp"
#include "documents/path_policy.hpp"
#include "documents/sha256_digest.hpp"
#include "documents/watched_file.hpp"
#include "platform/file_status.hpp"
#include "platform/read_regular_file.hpp"
#include "util/json_writer.hpp"
#include "util/panic.hpp"

namespace quillmere::documents {
namespace {

void clear_self_save_record(WatcherControlRecord& record) {
  record.pending_save_path.reset();
  record.suppress_until.reset();
  record.expected_hash.reset();
}

// The commands cannot go on without the record, so a poisoned lock is a panic for them.
void panic_if_poisoned(const WatcherControl::Guard& guard) {
  if (guard.poisoned()) panic("the watch state was poisoned by an earlier panic");
}

bool is_watch_trigger(platform::WatchReportKind kind) {
  return kind == platform::WatchReportKind::created || kind == platform::WatchReportKind::modified;
}

// The self-save record as one report saw it. Two arms of the record never share a deadline, so
// an equal copy taken later means that no save armed it anew in between.
struct SelfSaveRecord {
  std::optional<std::string> pending_save_path;
  std::optional<std::chrono::steady_clock::time_point> suppress_until;
  std::optional<Sha256Digest> expected_hash;

  bool operator==(const SelfSaveRecord&) const = default;
};

SelfSaveRecord record_of(const WatcherControlRecord& control) {
  return {control.pending_save_path, control.suppress_until, control.expected_hash};
}

// None when the lock is poisoned: a poisoned record cannot be trusted to hold anything back.
std::optional<SelfSaveRecord> copy_of_record(WatcherControl& control) {
  WatcherControl::Guard guard = control.lock();
  if (guard.poisoned()) return std::nullopt;
  return record_of(*guard);
}

bool holds_back(const SelfSaveRecord& record, const WatchHandlerState& state) {
  const bool inside = record.suppress_until && std::chrono::steady_clock::now() <= *record.suppress_until;
  return record.pending_save_path && inside && paths_equal(*record.pending_save_path, state.canonical_path);
}

struct WatchedFileReading {
  Sha256Digest digest;
  bool empty;
};

// The watched file's digest, or none when it cannot be read. Only a regular file is read, so a
// pipe or a device put in its place cannot stall the watch; a file over the size limit cannot
// hold a save's bytes, so no more than one byte past it is read.

std::optional<WatchedFileReading> read_watched_file(const WatchHandlerState& state) {
  Result<std::string> bytes = platform::read_regular_file(state.canonical_path, MAX_MARKDOWN_BYTES);
  if (!bytes) return std::nullopt;
  return WatchedFileReading{sha256_digest(bytes.value()), bytes.value().empty()};
}

// True when the report belongs to the program's own save: inside the window after it, while the
// file cannot be read or still holds exactly the saved bytes. Other content ends the record,
// except an empty file that is still open for writing: a writer that truncates before it writes
// (a shell's `>`) is reported in between, and may be writing the saved bytes again; the report
// of its close decides.
// The file is read with the lock released, since the main thread takes it for every save and
// watch command; when a save armed the record anew meanwhile, the check starts over with it.
bool is_own_save(const WatchHandlerState& state, const platform::WatchReport& report) {
  for (;;) {
    const std::optional<SelfSaveRecord> seen = copy_of_record(*state.control);
    if (!seen || !holds_back(*seen, state)) return false;
    const std::optional<WatchedFileReading> reading = read_watched_file(state);

    WatcherControl::Guard control = state.control->lock();
    if (control.poisoned()) return false;
    if (record_of(*control) != *seen) continue;
    if (!reading || !control->expected_hash || reading->digest == *control->expected_hash) return true;
    if (reading->empty && !report.writing_ended) return true;
    clear_self_save_record(*control);
    return false;
  }
}

// A start on the running watch's own path, when that path now leads elsewhere, would move the
// watch, and with it the next save, to a file the user never opened; it is refused instead.
bool refuses_to_follow(WatcherControl& control, const std::string& file_path) {
  const std::optional<std::string> entry = entry_path(file_path);
  if (!entry) return false;
  WatcherControl::Guard guard = control.lock();
  panic_if_poisoned(guard);
  return guard->watcher && watched_entry_now(*guard, *entry) == WatchedFileNow::elsewhere;
}

// Where the watched path leads now. Another program's save by a new file in the same place is
// followed: that file is the document from now on.
WatchedFileNow follow_watched_file(const WatchHandlerState& state) {
  WatcherControl::Guard control = state.control->lock();
  if (control.poisoned() || control->watched_path != state.canonical_path || !control->watched_file) {
    return WatchedFileNow::unknown;
  }
  const WatchedFileFound found = watched_file_now(state.canonical_path, *control->watched_file);
  if (found.now == WatchedFileNow::replaced) control->watched_file = found.status;
  return found.now;
}

}  // namespace

Result<void> start_watching_file(const std::string& file_path, EventSender send, WatcherControl& control) {
  Result<std::string> canonical = validate_markdown_path(file_path);
  if (!canonical) return canonical.failure();
  Result<platform::FileStatus> opened = platform::file_status(canonical.value());
  if (!opened) return fail("Invalid file path: " + opened.error());
  if (refuses_to_follow(control, file_path)) return fail(std::string(PATH_LEADS_ELSEWHERE));
  stop_watching_file(control);

  WatchHandlerState handler_state{std::move(send), canonical.value(), file_path, &control};
  auto created = platform::FolderWatcher::create(
      [handler_state = std::move(handler_state)](const platform::WatchReport& report) {
        on_watch_event(handler_state, report);
      });
  if (!created) return fail("Failed to create watcher: " + created.error());
  std::unique_ptr<platform::FolderWatcher> watcher = std::move(created).value();
  const std::optional<std::string_view> folder = parent_path(canonical.value());
  if (!folder) return fail("File has no parent directory");
  Result<void> watched = watcher->watch(std::string(*folder));
  if (!watched) return fail("Failed to watch directory: " + watched.error());

  WatcherControl::Guard guard = control.lock();
  panic_if_poisoned(guard);
  guard->watcher = std::move(watcher);
  guard->watched_path = std::move(canonical).value();
  guard->watched_file = opened.value();
  clear_self_save_record(*guard);
  return {};
}

void stop_watching_file(WatcherControl& control) {
  WatcherControl::Guard guard = control.lock();
  panic_if_poisoned(guard);
  // Dropping under the lock is safe: the watcher never waits for its thread.
  guard->watcher.reset();
  guard->watched_path.reset();
  guard->watched_file.reset();
  clear_self_save_record(*guard);
}

void on_watch_event(const WatchHandlerState& state, const platform::WatchReport& report) {
  if (report.kind == platform::WatchReportKind::error) {
    // One write keeps the line whole beside other threads' diagnostics.
    std::fputs(("Watch error: " + report.error + "\n").c_str(), stderr);
    return;
  }
  if (!is_watch_trigger(report.kind)) return;
  if (!paths_equal(report.path, state.canonical_path)) return;
  // A path that leads elsewhere now is always news, whatever the self-save record holds.
  if (follow_watched_file(state) != WatchedFileNow::elsewhere && is_own_save(state, report)) return;
  state.send("file-changed", json::string_value(state.page_path));
}

}  // namespace quillmere::documents
