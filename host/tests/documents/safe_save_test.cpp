/*
 * Tests safe_save, which writes the bytes to a temporary file beside the destination and then
 * renames it over the destination, across ordinary saves, permission bits, removal of stale
 * temporary files, folders that cannot be listed, and refused paths. Most tests build a
 * TemporaryFolder and call safe_save or one of the savers built on it. They then check the
 * destination's bytes and bits, and check that temporary_files_of finds nothing left.
 * TemporaryFileCreations lets two tests act on an inotify thread at the moment a temporary file
 * appears, and kLargeText keeps the save busy long enough for that action to land before the
 * rename. Refusals that the permission bits must decide run inside run_bound_by_permission_bits.
 */
#include "documents/safe_save.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "document_test_files.hpp"
#include "documents/export_to_file.hpp"
#include "documents/save_markdown_file.hpp"

namespace quillmere::documents {
namespace {

using documents_test::CurrentFolderChange;
using documents_test::permission_bits;
using documents_test::read_file;
using documents_test::run_bound_by_permission_bits;
using documents_test::temporary_files_of;
using documents_test::TemporaryFolder;
using documents_test::write_file;

// Calls on_created, on a thread of its own, with the path of each temporary file of a save of
// `name` in folder as soon as inotify reports its creation (before the save can write much).
class TemporaryFileCreations {
 public:
  // The inotify descriptor is non-blocking, and the thread polls it for at most 20 ms at a time,
  // so the thread sees stop_ within about 20 ms of the destructor setting it. on_created runs on
  // that thread, so anything it shares with the test needs a lock or an atomic.
  TemporaryFileCreations(const std::string& folder, const std::string& name,
                         std::function<void(const std::string&)> on_created)
      : events_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    // Only entries created directly in folder are reported. The watch goes away when events_ is
    // closed.
    inotify_add_watch(events_, folder.c_str(), IN_CREATE);
    // [=] copies folder, name and on_created into the thread, so the thread does not depend on the
    // constructor's reference parameters after the constructor returns.
    thread_ = std::thread([=, this] {
      // Matches names such as .doc.md.quillmere-4242-1000-0.tmp, which is the pattern
      // safe_save_temp_name produces, but not a file of another document such as
      // .other.md.quillmere-4242-1000-0.tmp.
      const std::string prefix = "." + name + ".quillmere-";
      // Aligned so that the reinterpret_cast below reads each inotify_event at a properly aligned
      // address.
      alignas(inotify_event) char buffer[4096];
      while (!stop_) {
        pollfd ready{events_, POLLIN, 0};
        // On a timeout or an error, go back and check stop_ again.
        if (poll(&ready, 1, 20) <= 0) continue;
        const ssize_t length = read(events_, buffer, sizeof buffer);
        // One read can return several events. Each is a fixed inotify_event header followed by len
        // bytes of name, so the next one starts sizeof(inotify_event) + len further on. A failed
        // read gives a negative length, and the loop does not run.
        for (ssize_t at = 0; at < length;) {
          const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
          // len is zero when no name follows. When a name does follow, it is NUL-terminated within
          // those len bytes, so std::string stops inside them.
          if (event->len > 0 && std::string(event->name).starts_with(prefix)) on_created(folder + "/" + event->name);
          at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
      }
    });
  }
  // The order matters. stop_ is set first so the loop ends, join waits until the thread no longer
  // reads events_, and only then is the descriptor closed; closing it first could leave the thread
  // reading a closed or reused descriptor.
  ~TemporaryFileCreations() {
    stop_ = true;
    thread_.join();
    close(events_);
  }

 private:
  // The inotify descriptor owned by this object. It is opened in the initializer and closed in the
  // destructor.
  int events_;
  // Written by the destructor and read by the watcher thread, hence atomic.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Large enough that the observer acts while the bytes are still being written.
const std::string kLargeText(20'000'000, 'p');

// The name is a dot, the destination's name, .quillmere-, then process id, time and attempt joined
// by dashes, and finally .tmp. Each number appears in plain decimal, zero included.
TEST(SafeSave, temporary_name_carries_name_process_time_and_attempt) {
  EXPECT_EQ(safe_save_temp_name("a.md", 4242, 1'700'000'000'123'456'789, 0),
            ".a.md.quillmere-4242-1700000000123456789-0.tmp");
  EXPECT_EQ(safe_save_temp_name("a.md", 1, 0, 31), ".a.md.quillmere-1-0-31.tmp");
}

TEST(SafeSave, replaces_or_creates_the_destination_and_leaves_no_temporary_file) {
  // The binary case is built as std::string(..., 4) because a plain literal would end at its NUL
  // byte.
  const struct {
    const char* name;
    std::optional<std::string> before;  // none: the destination does not exist yet
    std::string bytes;
  } cases[] = {
      {"replaces an existing file", "old text\n", "new text\n"},
      {"zero bytes give an empty file", "old text\n", ""},
      {"creates a missing destination", std::nullopt, "fresh\n"},
      {"binary bytes unchanged", "x", std::string("\0\xFF\r\n", 4)},
      {"several megabytes", "small", std::string(5'000'000, 'm')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh folder, so nothing left by one case can hide or cause a failure in
    // the next.
    TemporaryFolder folder;
    if (c.before) write_file(folder / "doc.md", *c.before);
    auto saved = safe_save(folder / "doc.md", c.bytes);
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(read_file(folder / "doc.md"), c.bytes);
    // An empty list means the save left no temporary file of doc.md behind.
    EXPECT_TRUE(temporary_files_of(folder.path(), "doc.md").empty());
  }
}

TEST(SafeSave, keeps_the_permission_bits_of_the_destination) {
  // 0606 gives others more than the group, and 0755 sets execute bits. Only bits copied exactly
  // from the old file pass, not bits made from a default and the umask.
  for (mode_t mode : {0600, 0640, 0664, 0755, 0606}) {
    SCOPED_TRACE(mode);
    TemporaryFolder folder;
    write_file(folder / "doc.md", "old");
    chmod((folder / "doc.md").c_str(), mode);
    ASSERT_TRUE(safe_save(folder / "doc.md", "new").ok());
    EXPECT_EQ(permission_bits(folder / "doc.md"), mode);
  }
}

TEST(SafeSave, temporary_file_is_never_readable_by_more_users_than_the_destination) {
  // With umask 0, nothing masks the temporary file's bits, so they show exactly what safe_save
  // asked for. The old mask is restored after the loop.
  const mode_t mask = umask(0);
  for (mode_t mode : {0600, 0640, 0604}) {
    SCOPED_TRACE(mode);
    TemporaryFolder folder;
    write_file(folder / "doc.md", "private");
    chmod((folder / "doc.md").c_str(), mode);
    std::mutex lock;
    std::vector<mode_t> seen;  // each temporary file's bits when its creation was reported
    {
      // The callback runs on the watcher thread while safe_save runs here, so seen is guarded by
      // lock. stat fails once the file has already been renamed away, and then nothing is
      // recorded. The loop below makes at least three saves and at most twenty, and after the
      // third it stops as soon as a file was seen.
      TemporaryFileCreations creations(folder.path(), "doc.md", [&](const std::string& path) {
        struct stat info {};
        if (stat(path.c_str(), &info) != 0) return;
        const std::lock_guard<std::mutex> guard(lock);
        seen.push_back(info.st_mode & 07777);
      });
      // Until one was seen in time: on a busy machine the observer may come after a whole save.
      for (int i = 0; i < 20 && (i < 3 || seen.empty()); ++i) ASSERT_TRUE(safe_save(folder / "doc.md", kLargeText).ok());
    }
    // creations was destroyed at the end of the block above, so its thread has been joined and
    // seen can be read without the lock.
    ASSERT_FALSE(seen.empty()) << "no temporary file was seen";
    // Any bit set in the temporary file but not in mode fails. For mode 0640, bits 0600 give 0600
    // & ~0640 = 0, but bits 0644 leave 0004, which means readable by others.
    for (mode_t bits : seen) EXPECT_EQ(bits & ~mode, 0u) << std::oct << bits;
    EXPECT_EQ(permission_bits(folder / "doc.md"), mode);
  }
  umask(mask);
}

// The destination's bits are changed at the moment a temporary file appears, and the bits in place
// then decide the result. 0444 gets the rename refused and leaves old. 0600 lets the save through,
// and 0600 is kept on the new file.
TEST(SafeSave, permission_bits_changed_during_the_save_are_the_ones_kept) {
  const struct {
    const char* name;
    mode_t changed_to;
    bool saved;
  } cases[] = {
      {"made read-only: refused, stays read-only", 0444, false},
      {"made private: saved, stays private", 0600, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryFolder folder;
    std::string outcome;
    // Tried again while the change came only after the move, as it may on a busy machine.
    std::atomic<bool> in_time{false};
    // Each attempt resets doc.md to 0644 and old. chmod comes first so a file left read-only by
    // the previous attempt can be written again. On the first attempt the file does not exist yet,
    // and chmod just fails.
    for (int attempt = 0; attempt < 5 && !in_time; ++attempt) {
      chmod((folder / "doc.md").c_str(), 0644);
      write_file(folder / "doc.md", "old");
      // in_time is true only if the temporary file still existed after the chmod, meaning the
      // change came before the rename. It is atomic because the callback sets it on the watcher
      // thread. The creations destructor joins that thread before the loop condition reads it.
      TemporaryFileCreations creations(folder.path(), "doc.md", [&](const std::string& temporary) {
        chmod((folder / "doc.md").c_str(), c.changed_to);
        in_time = access(temporary.c_str(), F_OK) == 0;
      });
      // Bound by the bits, as root would write a read-only file.
      outcome = run_bound_by_permission_bits([&]() -> std::string {
        auto saved = safe_save(folder / "doc.md", kLargeText);
        return saved ? "saved" : saved.error();
      });
    }
    ASSERT_TRUE(in_time) << "the change never came during a save";
    EXPECT_EQ(permission_bits(folder / "doc.md"), c.changed_to);
    if (c.saved) {
      EXPECT_EQ(outcome, "saved");
      EXPECT_EQ(read_file(folder / "doc.md"), kLargeText);
    } else {
      EXPECT_EQ(outcome, "无法原子替换原文件：Permission denied (os error 13)");
      EXPECT_EQ(read_file(folder / "doc.md"), "old");
    }
    // The temporary file is gone in both outcomes, the refused one included.
    EXPECT_TRUE(temporary_files_of(folder.path(), "doc.md").empty());
  }
}

// A stale file of the same document is removed only when it is a plain file and its whole name
// parses: the leading dot, a numeric time earlier than this save, an attempt from 0 to 31, and an
// exact .tmp ending. Links, folders, a file owned by another user and one held under flock are all
// kept.
TEST(SafeSave, removes_stale_temporary_files_of_the_same_document_only) {
  TemporaryFolder folder;
  write_file(folder / "doc.md", "old");
  write_file(folder / "elsewhere.md", "not to be touched");
  enum class Kind { file, locked_file, link, folder, other_owner };
  const struct {
    std::string name;
    Kind kind;
    bool removed;
  } entries[] = {
      {".doc.md.quillmere-4242-1000-0.tmp", Kind::file, true},
      {".doc.md.quillmere-1-1765000000000000000-31.tmp", Kind::file, true},
      {".doc.md.quillmere-4242-1000-1.tmp", Kind::locked_file, false},     // a save still writing it
      {".doc.md.quillmere-4242-18000000000000000000-0.tmp", Kind::file, false},  // begun after this save
      {".doc.md.quillmere-4242-1000-2.tmp", Kind::link, false},
      {".doc.md.quillmere-4242-1000-3.tmp", Kind::folder, false},
      {".doc.md.quillmere-4242-1000-4.tmp", Kind::other_owner, false},
      {".doc.md.quillmere-4242-1000-32.tmp", Kind::file, false},  // no attempt of ours
      {".doc.md.quillmere-4242-x-0.tmp", Kind::file, false},
      {".doc.md.quillmere-4242-1000-0.tmp.keep", Kind::file, false},
      {".other.md.quillmere-4242-1000-0.tmp", Kind::file, false},
      {"doc.md.quillmere-4242-1000-0.tmp", Kind::file, false},
  };
  // Giving a file away needs root.
  const auto applies = [](Kind kind) { return kind != Kind::other_owner || geteuid() == 0; };
  // These descriptors hold the exclusive locks. They stay open through the save so the locks stay
  // held, and they are closed only at the end.
  std::vector<int> locks;
  for (const auto& e : entries) {
    if (!applies(e.kind)) continue;
    const std::string path = folder / e.name;
    switch (e.kind) {
      case Kind::file: write_file(path, "stale"); break;
      case Kind::locked_file:
        write_file(path, "in use");
        // A flock lock belongs to this open file description, so any other open of the file that
        // asks for LOCK_EX meets a conflict.
        locks.push_back(open(path.c_str(), O_RDONLY | O_CLOEXEC));
        flock(locks.back(), LOCK_EX);
        break;
      // The link points at elsewhere.md, whose text is checked at the end to show nothing was
      // written through the link.
      case Kind::link: std::filesystem::create_symlink(folder / "elsewhere.md", path); break;
      case Kind::folder: std::filesystem::create_directory(path); break;
      case Kind::other_owner:
        write_file(path, "someone else's");
        // geteuid() + 1 is just a user other than the one running the test. Changing the owner to
        // it needs root, which is why applies skips this kind otherwise.
        ASSERT_EQ(chown(path.c_str(), geteuid() + 1, getegid()), 0);
        break;
    }
  }
  ASSERT_TRUE(safe_save(folder / "doc.md", "new").ok());
  for (const auto& e : entries) {
    if (!applies(e.kind)) continue;
    SCOPED_TRACE(e.name);
    // symlink_status looks at the entry itself, so a link counts as present whatever its target
    // is.
    EXPECT_EQ(std::filesystem::symlink_status(folder / e.name).type() == std::filesystem::file_type::not_found,
              e.removed);
  }
  EXPECT_EQ(read_file(folder / "elsewhere.md"), "not to be touched");
  for (int descriptor : locks) close(descriptor);
}

TEST(SafeSave, a_folder_that_cannot_be_listed_still_gets_the_save_and_reports_success) {
  // Write and search permission only: the rename works, but the folder cannot be opened for its sync.
  TemporaryFolder folder;
  std::filesystem::create_directory(folder / "drop");
  // drop is spelled from the canonical folder path, and the same spelling is used to read the
  // targets back.
  const std::string drop = folder.canonical() + "/drop";
  write_file(drop + "/doc.md", "old");
  write_file(drop + "/page.html", "old");
  chmod(drop.c_str(), 0300);
  const struct {
    const char* name;
    std::string target;
    // Each saver is wrapped to return Result<void>. safe_save's result is converted by passing on
    // its failure or returning an empty success.
    std::function<Result<void>()> write;
    std::string bytes;
  } cases[] = {
      {"safe_save", drop + "/doc.md", [&]() -> Result<void> {
         auto saved = safe_save(drop + "/doc.md", "by safe_save");
         if (!saved) return saved.failure();
         return {};
       }, "by safe_save"},
      {"save_markdown_file over an existing file", drop + "/doc.md",
       [&] {
         WatcherControl control;
         return save_markdown_file(drop + "/doc.md", "by save", control);
       },
       "by save"},
      {"save_markdown_file of a new file", drop + "/new.md",
       [&] {
         WatcherControl control;
         return save_markdown_file(drop + "/new.md", "new", control);
       },
       "new"},
      {"export_html_file", drop + "/page.html", [&] { return export_html_file(drop + "/page.html", "<p>x</p>"); },
       "<p>x</p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // If opendir succeeds, the bits do not bind whoever runs this. The case then returns a text
    // that fails the check rather than passing for the wrong reason.
    const std::string outcome = run_bound_by_permission_bits([&]() -> std::string {
      if (DIR* listing = opendir(drop.c_str())) {
        closedir(listing);
        return "the folder can be listed, so this shows nothing";
      }
      Result<void> written = c.write();
      return written ? "saved" : written.error();
    });
    EXPECT_EQ(outcome, "saved");
    EXPECT_EQ(read_file(c.target), c.bytes);
  }
  // Read permission is restored so temporary_files_of can list drop.
  chmod(drop.c_str(), 0700);
  EXPECT_TRUE(temporary_files_of(drop, "doc.md").empty());
  EXPECT_TRUE(temporary_files_of(drop, "page.html").empty());
}

// With umask 027, a new file gets 0640, which is 0666 & ~027. The old mask is put back before any
// assertion can end the test.
TEST(SafeSave, new_destination_gets_the_permission_bits_of_a_new_file) {
  TemporaryFolder folder;
  const mode_t mask = umask(027);
  auto saved = safe_save(folder / "doc.md", "new");
  umask(mask);
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(permission_bits(folder / "doc.md"), 0640);
}

// The file system answers for the user: the bits refuse a user they bind, and root, whom they do
// not bind, writes the file as any of its programs would, and it stays read-only.
TEST(SafeSave, a_read_only_destination_is_refused_to_whom_the_file_system_refuses_it) {
  TemporaryFolder folder;
  write_file(folder / "doc.md", "keep me");
  chmod((folder / "doc.md").c_str(), 0444);
  // Where the bits bind, saving over a 0444 file is refused. The bytes and bits stay as they were,
  // and no temporary file is left.
  const std::string outcome = run_bound_by_permission_bits([&]() -> std::string {
    auto saved = safe_save(folder / "doc.md", "new");
    return saved ? "saved" : saved.error();
  });
  EXPECT_EQ(outcome, "无法原子替换原文件：Permission denied (os error 13)");
  EXPECT_EQ(read_file(folder / "doc.md"), "keep me");
  EXPECT_EQ(permission_bits(folder / "doc.md"), 0444);
  EXPECT_TRUE(temporary_files_of(folder.path(), "doc.md").empty());
  // The rest needs root, which the bits do not bind. There the save goes through and the file
  // still has 0444.
  if (geteuid() != 0) GTEST_SKIP() << "root's answer needs root";
  auto saved = safe_save(folder / "doc.md", "by root");
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(read_file(folder / "doc.md"), "by root");
  EXPECT_EQ(permission_bits(folder / "doc.md"), 0444);
}

TEST(SafeSave, fails_without_leaving_anything_when_the_temporary_file_cannot_be_made) {
  TemporaryFolder folder;
  write_file(folder / "plain", "");
  const std::string long_name = std::string(250, 'n') + ".md";  // fits, but its temporary name does not
  const struct {
    const char* name;
    std::string destination;
    std::string message;
  } cases[] = {
      {"missing folder", folder / "nowhere/doc.md", "无法创建安全保存临时文件：No such file or directory (os error 2)"},
      {"folder is a file", folder / "plain/doc.md", "无法创建安全保存临时文件：Not a directory (os error 20)"},
      {"temporary name too long", folder / long_name, "无法创建安全保存临时文件：File name too long (os error 36)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // None of these three fails later than making the temporary file, so none has anything to
    // clean up.
    auto saved = safe_save(c.destination, "bytes");
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), c.message);
  }
  // After the three failed saves, the folder holds only plain, so none of them left a file or
  // folder behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

// The temporary file is made beside x.md, but renaming it over a folder fails. The folder stays
// and the temporary file is removed.
TEST(SafeSave, refuses_a_folder_as_destination_and_removes_its_temporary_file) {
  TemporaryFolder folder;
  std::filesystem::create_directory(folder / "x.md");
  auto saved = safe_save(folder / "x.md", "bytes");
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), "无法原子替换原文件：Is a directory (os error 21)");
  EXPECT_TRUE(std::filesystem::is_directory(folder / "x.md"));
  EXPECT_TRUE(temporary_files_of(folder.path(), "x.md").empty());
}

// The root / and an empty text have no name and give Invalid save path. A last component of .. or
// a name that is not UTF-8 gives Invalid file name.
TEST(SafeSave, refuses_paths_without_a_folder_or_a_usable_name) {
  TemporaryFolder folder;
  const struct {
    const char* destination_name;
    std::string destination;
    std::string message;
  } cases[] = {
      {"root", "/", "Invalid save path"},
      {"empty text", "", "Invalid save path"},
      {"ends in ..", folder / "..", "Invalid file name"},
      {"name not UTF-8", folder / "\xFF.md", "Invalid file name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination_name);
    auto saved = safe_save(c.destination, "bytes");
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), c.message);
  }
}

TEST(SafeSave, relative_destination_is_written_in_the_current_folder) {
  TemporaryFolder folder;
  // change makes folder the current folder, so the bare name doc.md resolves inside it.
  CurrentFolderChange change(folder.path());
  ASSERT_TRUE(safe_save("doc.md", "here").ok());
  EXPECT_EQ(read_file(folder / "doc.md"), "here");
  EXPECT_TRUE(temporary_files_of(folder.path(), "doc.md").empty());
}

}  // namespace
}  // namespace quillmere::documents
