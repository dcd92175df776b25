/*
 * Decides whether a watched document's canonical path still leads to the file held for it, by
 * resolving the path again and comparing the file's identity, type and link count. entry_path
 * builds an entry's path without following its last link, and watched_entry_now checks such an
 * entry against the record that watching and saving share.
 */
#include "documents/watched_file.hpp"

#include "documents/path_parts.hpp"
#include "platform/canonical_path.hpp"

namespace quillmere::documents {

WatchedFileFound watched_file_now(const std::string& canonical_path, const platform::FileStatus& held) {
  Result<std::string> leads_to = platform::canonical_path(canonical_path);
  if (!leads_to) return {WatchedFileNow::unknown, std::nullopt};
  // Resolving an already canonical path again gives another result only when some part of it now
  // leads elsewhere.
  if (leads_to.value() != canonical_path) return {WatchedFileNow::elsewhere, std::nullopt};
  Result<platform::FileStatus> status = platform::file_status(canonical_path);
  if (!status) return {WatchedFileNow::unknown, std::nullopt};
  if (platform::is_same_file(status.value(), held)) return {WatchedFileNow::same, status.value()};
  // A pipe or a device holds no document: nothing that could be read is there.
  if (!status.value().is_regular_file) return {WatchedFileNow::unknown, std::nullopt};
  // A new regular file with one name counts as another program's save; with more names, a write
  // there would change another path's file too.
  const bool single_named = status.value().link_count == 1;
  return {single_named ? WatchedFileNow::replaced : WatchedFileNow::elsewhere, status.value()};
}

std::optional<std::string> entry_path(const std::string& path_text) {
  if (!path_text.starts_with('/')) return std::nullopt;
  const std::optional<std::string_view> folder = parent_path(path_text);
  const std::optional<std::string_view> name = file_name(path_text);
  if (!folder || !name) return std::nullopt;
  // For "/notes.md" the folder part is empty, so the root is resolved instead.
  Result<std::string> canonical_folder = platform::canonical_path(folder->empty() ? "/" : std::string(*folder));
  if (!canonical_folder) return std::nullopt;
  return join_path(canonical_folder.value(), *name);
}

std::optional<WatchedFileNow> watched_entry_now(const WatcherControlRecord& record, const std::string& entry) {
  if (!record.watched_path || !record.watched_file || *record.watched_path != entry) return std::nullopt;
  return watched_file_now(*record.watched_path, *record.watched_file).now;
}

}  // namespace quillmere::documents
