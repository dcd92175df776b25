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

// True when the report belongs to the program's own save: inside the window after it, while the
// file cannot be read or still holds exactly the saved bytes. Other content ends the record.
bool is_own_save(const WatchHandlerState& state) {
  WatcherControl::Guard control = state.control->lock();
  // A poisoned record cannot be trusted to hold anything back.
  if (control.poisoned()) return false;
  const bool inside = control->suppress_until && std::chrono::steady_clock::now() <= *control->suppress_until;
  if (!control->pending_save_path || !inside || !paths_equal(*control->pending_save_path, state.canonical_path)) {
    return false;
  }
  // Read and hashed under the lock, so that a save arming a new record waits for this check.
  Result<std::string> bytes = platform::read_regular_file(state.canonical_path, MAX_MARKDOWN_BYTES);
  if (!bytes || !control->expected_hash) return true;
  if (sha256_digest(bytes.value()) == *control->expected_hash) return true;
  clear_self_save_record(*control);
  return false;
}

}  // namespace

Result<void> start_watching_file(const std::string& file_path, EventSender send, WatcherControl& control) {
  Result<std::string> canonical = validate_markdown_path(file_path);
  if (!canonical) return canonical.failure();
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
  clear_self_save_record(*guard);
  return {};
}

void stop_watching_file(WatcherControl& control) {
  WatcherControl::Guard guard = control.lock();
  panic_if_poisoned(guard);
  // Dropping under the lock is safe: the watcher never waits for its thread.
  guard->watcher.reset();
  guard->watched_path.reset();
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
  if (is_own_save(state)) return;
  state.send("file-changed", json::string_value(state.page_path));
}

}  // namespace quillmere::documents
