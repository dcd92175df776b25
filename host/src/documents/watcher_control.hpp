#pragma once
// The watch of the open file and the self-save record, shared by saving and watching.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/file_status.hpp"
#include "platform/folder_watcher.hpp"
#include "util/poisonable.hpp"

namespace quillmere::documents {

using Sha256Digest = std::array<std::uint8_t, 32>;

struct WatcherControlRecord {
  std::unique_ptr<platform::FolderWatcher> watcher;
  std::optional<std::string> watched_path;  // canonical path of the watched file
  std::optional<platform::FileStatus> watched_file;  // the file there when the watch began or after the last save
  std::optional<std::string> pending_save_path;
  std::optional<std::chrono::steady_clock::time_point> suppress_until;
  std::optional<Sha256Digest> expected_hash;
};

using WatcherControl = Poisonable<WatcherControlRecord>;

// Called by the watch to tell the page about a change; the shell binds it to the app's event channel.
using EventSender = std::function<void(const std::string& event_name, const std::string& json_payload)>;

}  // namespace quillmere::documents
