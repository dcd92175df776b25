#pragma once
// Real folders and a thread-safe log of what a watch delivered, for the watch tests.

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace quillmere::test_support {

// Long enough for a loaded machine to deliver a report, short enough to keep failures quick.
inline constexpr auto DELIVERY_TIMEOUT = std::chrono::seconds(5);

class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmere-watch-XXXXXX").string();
    // Canonical from the start, so that reports name the folder as the watch knows it.
    path_ = std::filesystem::canonical(mkdtemp(pattern.data())).string();
  }
  ~TemporaryFolder() { std::filesystem::remove_all(path_); }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Writes in place (truncate, write, close), as an ordinary editor or script does.
inline void write_file(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// What arrived from a watch thread, in order; waits are bounded by a deadline.
template <class Entry>
class DeliveryLog {
 public:
  void add(Entry entry) {
    {
      std::lock_guard lock(mutex_);
      entries_.push_back(std::move(entry));
    }
    arrived_.notify_all();
  }

  // True once `condition` holds for the entries so far; false when the timeout passes first.
  bool wait_until(const std::function<bool(const std::vector<Entry>&)>& condition,
                  std::chrono::milliseconds timeout = DELIVERY_TIMEOUT) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, timeout, [&] { return condition(entries_); });
  }

  std::vector<Entry> entries() {
    std::lock_guard lock(mutex_);
    return entries_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Entry> entries_;
};

}  // namespace quillmere::test_support
