#include "documents/safe_save.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "documents/path_parts.hpp"
#include "documents/unicode_text.hpp"
#include "platform/atomic_replace.hpp"
#include "platform/exclusive_create.hpp"
#include "platform/file_permissions.hpp"
#include "platform/file_status.hpp"
#include "platform/file_sync.hpp"
#include "platform/remove_file.hpp"
#include "platform/system_clock.hpp"
#include "platform/system_error_text.hpp"
#include "platform/write_all.hpp"
#include "platform/write_in_place.hpp"

namespace quillmere::documents {
namespace {

// The temporary file of one save; deleted when dropped unless it has taken the destination's place.
class TemporaryFile {
 public:
  TemporaryFile(std::string path, platform::FileDescriptor file) : path_(std::move(path)), file_(std::move(file)) {}
  ~TemporaryFile() {
    file_.close();
    if (!moved_) platform::remove_file(path_);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::string& path() const { return path_; }
  int descriptor() const { return file_.get(); }
  void mark_moved() { moved_ = true; }

 private:
  std::string path_;
  platform::FileDescriptor file_;
  bool moved_ = false;
};

// Nothing but the owner may read the new bytes before the permission bits are settled; a new
// file gets what new files get.
mode_t creation_mode(const std::optional<platform::FileStatus>& kept) {
  return kept ? (kept->permission_bits & S_IRWXU) : 0666;
}

Result<std::unique_ptr<TemporaryFile>> create_temporary_file(std::string_view folder, std::string_view name,
                                                             std::uint64_t stamp, mode_t mode) {
  const auto process_id = static_cast<std::uint32_t>(getpid());
  for (int attempt = 0; attempt < SAFE_SAVE_ATTEMPTS; ++attempt) {
    std::string path = join_path(folder, safe_save_temp_name(name, process_id, stamp, attempt));
    platform::ExclusiveCreation created = platform::create_file_exclusively(path, mode);
    if (created.file.is_open()) return std::make_unique<TemporaryFile>(std::move(path), std::move(created.file));
    if (created.error_number != EEXIST) {
      return fail("无法创建安全保存临时文件：" + platform::system_error_text(created.error_number));
    }
  }
  return fail("无法创建唯一的安全保存临时文件");
}

// The digits of an unsigned decimal number that fills the whole text.
std::optional<std::uint64_t> decimal_number(std::string_view text) {
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return number;
}

// Whether entry is a temporary file of a save of `name` that began before `stamp`: one that a
// killed or failed save left behind, unless its save is still running (which the lock tells).
bool is_earlier_temp_name(std::string_view entry, std::string_view name, std::uint64_t stamp) {
  const std::string prefix = "." + std::string(name) + ".quillmere-";
  if (!entry.starts_with(prefix) || !entry.ends_with(".tmp")) return false;
  std::string_view numbers = entry.substr(prefix.size(), entry.size() - prefix.size() - 4);
  const std::size_t first = numbers.find('-');
  const std::size_t second = numbers.rfind('-');
  if (first == std::string_view::npos || first == second) return false;
  const std::optional<std::uint64_t> process_id = decimal_number(numbers.substr(0, first));
  const std::optional<std::uint64_t> time = decimal_number(numbers.substr(first + 1, second - first - 1));
  const std::optional<std::uint64_t> attempt = decimal_number(numbers.substr(second + 1));
  return process_id && time && attempt && *attempt < SAFE_SAVE_ATTEMPTS && *time < stamp;
}

// Best effort: a folder that cannot be listed keeps its stale files, and the save goes on.
void remove_stale_temporary_files(const std::string& folder, std::string_view name, std::uint64_t stamp) {
  Result<std::vector<std::string>> entries = platform::folder_entry_names(folder);
  if (!entries) return;
  for (const std::string& entry : entries.value()) {
    if (is_earlier_temp_name(entry, name, stamp)) platform::remove_unlocked_file(folder, entry);
  }
}

// rename(2) would replace a file the user may not write, which is to stay as it is.
Result<void> refuse_unwritable(const std::string& destination) {
  if (std::optional<int> refusal = platform::write_refusal(destination)) {
    return fail("无法原子替换原文件：" + platform::system_error_text(*refusal));
  }
  return {};
}

std::optional<platform::FileStatus> status_if_any(const std::string& path) {
  Result<platform::FileStatus> status = platform::file_status(path);
  return status ? std::optional<platform::FileStatus>(status.value()) : std::nullopt;
}

}  // namespace

std::string safe_save_temp_name(std::string_view file_name, std::uint32_t process_id, std::uint64_t nanoseconds,
                                int attempt) {
  return "." + std::string(file_name) + ".quillmere-" + std::to_string(process_id) + "-" + std::to_string(nanoseconds) +
         "-" + std::to_string(attempt) + ".tmp";
}

Result<platform::FileStatus> safe_save(const std::string& destination, std::string_view bytes) {
  const std::optional<platform::FileStatus> before = status_if_any(destination);
  const std::optional<std::string_view> folder = parent_path(destination);
  if (!folder) return fail("Invalid save path");
  const std::optional<std::string_view> name = file_name(destination);
  if (!name || !is_valid_utf8(*name)) return fail("Invalid file name");

  const std::string folder_path = folder->empty() ? "." : std::string(*folder);
  const std::uint64_t stamp = platform::nanoseconds_since_1970();  // read once: attempts differ by number only
  remove_stale_temporary_files(folder_path, *name, stamp);
  Result<std::unique_ptr<TemporaryFile>> created =
      create_temporary_file(*folder, *name, stamp, creation_mode(before));
  if (!created) return created.failure();
  TemporaryFile& temporary = *created.value();

  if (Result<void> written = platform::write_all(temporary.descriptor(), bytes); !written) {
    return fail("写入临时文件失败：" + written.error());
  }
  if (Result<void> synced = platform::sync_file(temporary.descriptor()); !synced) {
    return fail("同步临时文件失败：" + synced.error());
  }
  // The attributes are read again just before the move, so a change made while the bytes were
  // written (the file made read-only, say) is what the saved file keeps.
  const std::optional<platform::FileStatus> now = status_if_any(destination);
  const std::optional<platform::FileStatus>& kept = now ? now : before;
  bool replacement_keeps_all = true;
  if (now) {
    if (Result<void> refused = refuse_unwritable(destination); !refused) return refused.failure();
  }
  if (kept) {
    const std::optional<std::vector<platform::ExtendedAttribute>> attributes =
        now ? platform::kept_extended_attributes(destination) : std::vector<platform::ExtendedAttribute>();
    Result<bool> taken = platform::take_attributes(temporary.descriptor(), *kept,
                                                   attributes.value_or(std::vector<platform::ExtendedAttribute>()));
    if (!taken) return fail("保留原文件权限失败：" + taken.error());
    replacement_keeps_all = attributes && taken.value();
  }
  if (now && !replacement_keeps_all) {
    // The replacement would change the file's owner, group or attributes (another user's file
    // in a shared folder, say): the file itself is rewritten instead, now that the new bytes
    // are safely on the disk beside it.
    if (Result<void> rewritten = platform::write_in_place(destination, *now, bytes); !rewritten) {
      return fail("写入原文件失败：" + rewritten.error());
    }
    return *now;
  }
  Result<platform::FileStatus> written = platform::file_status(temporary.descriptor());
  if (!written) return fail("同步临时文件失败：" + written.error());
  // Still open, so still locked, while it is moved: no clean-up can take it away in between.
  Result<void> replaced = platform::replace_file_atomically(temporary.path(), destination, folder_path);
  if (!replaced) return fail("无法原子替换原文件：" + replaced.error());
  temporary.mark_moved();
  return written;
}

}  // namespace quillmere::documents
