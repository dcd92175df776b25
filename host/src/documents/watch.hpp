#pragma once
// Watching the open document's file and telling the page ("file-changed") when another program
// changes it; the program's own saves are held back by the self-save record.

#include <string>

#include "documents/watcher_control.hpp"
#include "platform/folder_watcher.hpp"
#include "util/result.hpp"

namespace quillmere::documents {

// What one watch's handler keeps; every comparison uses its own copy of the canonical path, so a
// late report of an old watch still names the old file.
struct WatchHandlerState {
  EventSender send;
  std::string canonical_path;
  std::string page_path;     // the path text as the page gave it: the event's payload
  WatcherControl* control;   // lives until the process ends, as every watch thread may
};

// Replaces the current watch with one of `file_path`'s folder. A path the policy refuses leaves the
// current watch running. `control` must outlive every watch thread.
Result<void> start_watching_file(const std::string& file_path, EventSender send, WatcherControl& control);

// Ends the current watch, if any, and clears the self-save record.
void stop_watching_file(WatcherControl& control);

// The handler of one watch, run on its watcher's thread for each report.
void on_watch_event(const WatchHandlerState& state, const platform::WatchReport& report);

}  // namespace quillmere::documents
