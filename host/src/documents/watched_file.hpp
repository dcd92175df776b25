#pragma once
// Whether the watched document's path still leads to the file that was opened or last saved
// there. Another program may save by putting a new file in its place; but a link put there, or
// a second name of another file, points the next save at a file the user never opened.

#include <optional>
#include <string>

#include "documents/watcher_control.hpp"
#include "platform/file_status.hpp"

namespace quillmere::documents {

inline constexpr std::string_view PATH_LEADS_ELSEWHERE = "此路径现在指向另一个文件，未写入";

enum class WatchedFileNow {
  same,       // the file that is held
  replaced,   // another file with this one name only, in the same place: another program's save
  elsewhere,  // the path leads to another place, or to a file with more names than this one
  unknown,    // no regular file can be found there now (moved away, say)
};

struct WatchedFileFound {
  WatchedFileNow now;
  std::optional<platform::FileStatus> status;  // the file there now, when there is one
};

// Where the canonical path of a watched file leads now, compared with the file held for it.
WatchedFileFound watched_file_now(const std::string& canonical_path, const platform::FileStatus& held);

// The path of the entry that path_text names, its last link not followed: the canonical form of
// its folder and its own name. None for a relative path or a folder that cannot be found.
std::optional<std::string> entry_path(const std::string& path_text);

// Where the watched path leads now, when the watch of `record` holds `entry`; none otherwise.
std::optional<WatchedFileNow> watched_entry_now(const WatcherControlRecord& record, const std::string& entry);

}  // namespace quillmere::documents
