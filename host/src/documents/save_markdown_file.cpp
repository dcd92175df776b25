#include "documents/save_markdown_file.hpp"

#include <optional>
#include <string_view>

#include "documents/markdown_files.hpp"
#include "documents/path_parts.hpp"
#include "documents/path_policy.hpp"
#include "documents/safe_save.hpp"
#include "documents/sha256_digest.hpp"
#include "documents/watched_file.hpp"
#include "platform/canonical_path.hpp"
#include "platform/file_status.hpp"

namespace quillmere::documents {
namespace {

// A new file lands in the canonical form of its folder, under the name exactly as typed.
Result<std::string> new_file_target(const std::string& file_path) {
  const std::optional<std::string_view> folder = parent_path(file_path);
  if (!folder) return fail("Invalid save path");
  Result<std::string> canonical_folder = platform::canonical_path(std::string(*folder));
  if (!canonical_folder) return fail("Invalid destination directory: " + canonical_folder.error());
  const std::optional<std::string_view> name = file_name(file_path);
  if (!name) return fail("Invalid file name");
  // The same system folders that are never read are never written, also not with a new file.
  if (std::optional<std::string_view> protected_folder = protected_folder_of(canonical_folder.value())) {
    return fail("Access denied: Cannot read files from system directory " + std::string(*protected_folder));
  }
  return join_path(canonical_folder.value(), *name);
}

Result<std::string> save_target(const std::string& file_path) {
  if (platform::file_status(file_path)) return validate_markdown_path(file_path);
  return new_file_target(file_path);
}

// Armed before the write, so that the watch's reports about this very save find it. False, and
// nothing armed, when the save names the watched file but its path no longer leads to the file
// the watch holds: that file is not written without the user's word.
bool arm_self_save_record(WatcherControl& watcher_state, const std::string& file_path, const std::string& target,
                          std::string_view bytes) {
  WatcherControl::Guard control = watcher_state.lock();
  // A poisoned record is left alone: the save goes on, and the watch may report it as a change.
  if (control.poisoned()) return true;
  if (const std::optional<std::string> entry = entry_path(file_path)) {
    const std::optional<WatchedFileNow> now = watched_entry_now(*control, *entry);
    if (now == WatchedFileNow::replaced || now == WatchedFileNow::elsewhere) return false;
  }
  if (!control->watched_path || !paths_equal(*control->watched_path, target)) return true;
  control->pending_save_path = target;
  control->expected_hash = sha256_digest(bytes);
  control->suppress_until = std::chrono::steady_clock::now() + SELF_SAVE_WINDOW;
  return true;
}

// The saved file is the one the watch holds from now on.
void hold_saved_file(WatcherControl& watcher_state, const std::string& target, const platform::FileStatus& saved) {
  WatcherControl::Guard control = watcher_state.lock();
  if (control.poisoned() || control->watched_path != target) return;
  control->watched_file = saved;
}

}  // namespace

Result<void> save_markdown_file(const std::string& file_path, const std::string& markdown_content,
                                WatcherControl& watcher_state) {
  if (markdown_content.size() > MAX_MARKDOWN_BYTES) return fail("Content is too large to save");
  // Unlike reading, a save never resolves a relative path against the current folder.
  if (file_path.find("..") != std::string::npos || !file_path.starts_with('/')) return fail("Invalid save path");
  const std::optional<std::string_view> extension = file_extension(file_path);
  if (!is_markdown_extension(extension.value_or(""))) return fail("只能保存 Markdown 文件");

  Result<std::string> target = save_target(file_path);
  if (!target) return target.failure();
  if (!arm_self_save_record(watcher_state, file_path, target.value(), markdown_content)) {
    return fail(std::string(PATH_LEADS_ELSEWHERE));
  }
  Result<platform::FileStatus> saved = safe_save(target.value(), markdown_content);
  if (!saved) return saved.failure();
  hold_saved_file(watcher_state, target.value(), saved.value());
  return {};
}

}  // namespace quillmere::documents
