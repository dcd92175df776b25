#pragma once
// Watches the entries of one folder (not its subfolders) and reports each change, in order and
// one at a time, on a thread of its own.

#include <functional>
#include <memory>
#include <string>

#include "util/result.hpp"

namespace quillmere::platform {

// A rename gives two `modified` reports: one with the old name, one with the new.
enum class WatchReportKind { created, modified, removed, error };

struct WatchReport {
  WatchReportKind kind;
  std::string path;   // the entry's full path (folder + "/" + name); empty for an error
  std::string error;  // what went wrong and in which folder, for an error report
  bool writing_ended = false;  // a `modified` report of a writer closing the file
};

using WatchHandler = std::function<void(const WatchReport&)>;

class FolderWatcher {
 public:
  // Sets up the system's notification channel; nothing is watched yet.
  static Result<std::unique_ptr<FolderWatcher>> create(WatchHandler handler);

  // Starts watching `folder` (once per watcher); `handler` then runs on the watcher's thread.
  Result<void> watch(const std::string& folder);

  // Ends the watch without waiting for a report that is being handled; no later report is delivered.
  ~FolderWatcher();

  FolderWatcher(const FolderWatcher&) = delete;
  FolderWatcher& operator=(const FolderWatcher&) = delete;

  struct State;

 private:
  explicit FolderWatcher(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace quillmere::platform
