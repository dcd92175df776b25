#include "documents/safe_save.hpp"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

#include "documents/path_parts.hpp"
#include "documents/unicode_text.hpp"
#include "platform/system_clock.hpp"
#include "platform/atomic_replace.hpp"
#include "platform/exclusive_create.hpp"
#include "platform/file_permissions.hpp"
#include "platform/file_status.hpp"
#include "platform/file_sync.hpp"
#include "platform/remove_file.hpp"
#include "platform/system_error_text.hpp"
#include "platform/write_all.hpp"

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
  void close() { file_.close(); }
  void mark_moved() { moved_ = true; }

 private:
  std::string path_;
  platform::FileDescriptor file_;
  bool moved_ = false;
};

Result<std::unique_ptr<TemporaryFile>> create_temporary_file(std::string_view folder, std::string_view name) {
  const auto process_id = static_cast<std::uint32_t>(getpid());
  const std::uint64_t stamp = platform::nanoseconds_since_1970();  // read once: attempts differ by number only
  for (int attempt = 0; attempt < SAFE_SAVE_ATTEMPTS; ++attempt) {
    std::string path = join_path(folder, safe_save_temp_name(name, process_id, stamp, attempt));
    platform::ExclusiveCreation created = platform::create_file_exclusively(path);
    if (created.file.is_open()) return std::make_unique<TemporaryFile>(std::move(path), std::move(created.file));
    if (created.error_number != EEXIST) {
      return fail("无法创建安全保存临时文件：" + platform::system_error_text(created.error_number));
    }
  }
  return fail("无法创建唯一的安全保存临时文件");
}

// rename(2) would replace a read-only file, which the user asked to keep as it is.
Result<void> refuse_read_only(const std::optional<platform::FileStatus>& kept) {
  if (kept && !platform::permission_bits_allow_writing(*kept)) {
    return fail("无法原子替换原文件：" + platform::system_error_text(EACCES));
  }
  return {};
}

}  // namespace

std::string safe_save_temp_name(std::string_view file_name, std::uint32_t process_id, std::uint64_t nanoseconds,
                                int attempt) {
  return "." + std::string(file_name) + ".quillmere-" + std::to_string(process_id) + "-" + std::to_string(nanoseconds) +
         "-" + std::to_string(attempt) + ".tmp";
}

Result<void> safe_save(const std::string& destination, std::string_view bytes) {
  Result<platform::FileStatus> status = platform::file_status(destination);
  const std::optional<platform::FileStatus> kept =
      status ? std::optional<platform::FileStatus>(status.value()) : std::nullopt;

  const std::optional<std::string_view> folder = parent_path(destination);
  if (!folder) return fail("Invalid save path");
  const std::optional<std::string_view> name = file_name(destination);
  if (!name || !is_valid_utf8(*name)) return fail("Invalid file name");

  Result<std::unique_ptr<TemporaryFile>> created = create_temporary_file(*folder, *name);
  if (!created) return created.failure();
  TemporaryFile& temporary = *created.value();

  if (Result<void> written = platform::write_all(temporary.descriptor(), bytes); !written) {
    return fail("写入临时文件失败：" + written.error());
  }
  if (kept) {
    if (Result<void> applied = platform::set_permission_bits(temporary.descriptor(), kept->permission_bits); !applied) {
      return fail("保留原文件权限失败：" + applied.error());
    }
  }
  if (Result<void> synced = platform::sync_file(temporary.descriptor()); !synced) {
    return fail("同步临时文件失败：" + synced.error());
  }
  temporary.close();

  if (Result<void> refused = refuse_read_only(kept); !refused) return refused;
  const std::string folder_to_sync = folder->empty() ? "." : std::string(*folder);
  Result<void> replaced = platform::replace_file_atomically(temporary.path(), destination, folder_to_sync);
  // Once renamed the temporary name is gone; a failed folder sync after it is still reported,
  // because the move is then not known to be on the disk.
  if (!replaced) return fail("无法原子替换原文件：" + replaced.error());
  temporary.mark_moved();
  return {};
}

}  // namespace quillmere::documents
