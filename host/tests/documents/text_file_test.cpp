/*
 * Tests read_text_file. It returns a file's bytes exactly, but only when they are strict UTF-8. It
 * refuses files over MAX_MARKDOWN_BYTES with a message giving sizes in MB, and it refuses pipes,
 * devices and any link on the path. Each case writes into a TemporaryFolder and compares either
 * the text or the exact error. Two tests run another thread against the read: read_while_growing
 * grows the file once the reader opens it, and a swapper thread replaces a checked name with a
 * link while validate_markdown_path and read_text_file are called in turn.
 */
#include "documents/text_file.hpp"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "document_test_files.hpp"
#include "documents/markdown_files.hpp"
#include "documents/path_policy.hpp"

namespace quillmere::documents {
namespace {

using documents_test::TemporaryFolder;
using documents_test::write_file;

// Nothing is converted. A byte-order mark, CR and CRLF line ends, spaces and NUL bytes all come
// back as written.
TEST(ReadTextFile, returns_the_text_exactly_as_stored) {
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"empty file", ""},
      {"byte-order mark kept", "\xEF\xBB\xBF# Title\n"},
      {"line ends not converted", "a\r\nb\rc\n"},
      {"no final line break, nothing trimmed", "  text  "},
      {"NUL bytes are valid UTF-8", std::string("a\0b", 3)},
      {"every UTF-8 length", "\x24 \xC2\xA2 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF"},
  };
  TemporaryFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(folder / "doc.md", c.content);
    Result<std::string> text = read_text_file(folder / "doc.md");
    ASSERT_TRUE(text.ok()) << text.error();
    EXPECT_EQ(text.value(), c.content);
  }
}

// Each case breaks strict UTF-8 in one way named by the case. All of them give the same single
// message.
TEST(ReadTextFile, refuses_bytes_that_are_not_strict_utf8) {
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"Windows-1252", "caf\xE9"},
      {"UTF-16 with byte-order mark", std::string("\xFF\xFE#\0 \0", 6)},
      {"overlong slash", "\xC0\xAF"},
      {"encoded surrogate", "\xED\xA0\x80"},
      {"above U+10FFFF", "\xF4\x90\x80\x80"},
      {"sequence cut at the end", "ok \xE2\x82"},
      {"stray continuation byte", "\x80"},
  };
  TemporaryFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(folder / "doc.md", c.content);
    Result<std::string> text = read_text_file(folder / "doc.md");
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error(), "Failed to read file: stream did not contain valid UTF-8");
  }
}

// MB here is 1048576 bytes, shown with one decimal and rounded. 62914560 gives 60.0, and 53425000
// / 1048576 = 50.95005 shows as 51.0, where cutting would give 50.9. One byte past the limit still
// prints 50.0, so the refusal rests on the byte count, not the printed figure.
TEST(ReadTextFile, reads_up_to_the_limit_and_refuses_larger_files_by_their_size) {
  const struct {
    const char* name;
    std::uintmax_t size;
    std::string message;  // empty when the file is read
  } cases[] = {
      {"exactly the limit", MAX_MARKDOWN_BYTES, ""},
      {"one byte more", MAX_MARKDOWN_BYTES + 1, "File too large: 50.0 MB (maximum allowed: 50.0 MB)"},
      {"60 MiB", 62'914'560, "File too large: 60.0 MB (maximum allowed: 50.0 MB)"},
      {"rounded to nearest, not cut", 53'425'000, "File too large: 51.0 MB (maximum allowed: 50.0 MB)"},
      {"far too large", 1'073'741'824, "File too large: 1024.0 MB (maximum allowed: 50.0 MB)"},
  };
  TemporaryFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Files of zeros, valid UTF-8: sparse where the temporary folder's file system keeps holes,
    // and no more than 1 GiB written out where it does not.
    write_file(folder / "big.md", "");
    // resize_file grows the empty file with zero bytes.
    std::filesystem::resize_file(folder / "big.md", c.size);
    Result<std::string> text = read_text_file(folder / "big.md");
    if (c.message.empty()) {
      ASSERT_TRUE(text.ok()) << text.error();
      EXPECT_EQ(text.value().size(), c.size);
    } else {
      ASSERT_FALSE(text.ok());
      EXPECT_EQ(text.error(), c.message);
    }
  }
}

// A missing file fails when its metadata is taken. A folder passes that step and fails only at the
// read, with EISDIR.
TEST(ReadTextFile, reports_system_errors_with_their_text) {
  TemporaryFolder folder;
  std::filesystem::create_directory(folder / "x.md");
  Result<std::string> missing = read_text_file(folder / "missing.md");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "Cannot read file metadata: No such file or directory (os error 2)");
  Result<std::string> a_folder = read_text_file(folder / "x.md");
  ASSERT_FALSE(a_folder.ok());
  EXPECT_EQ(a_folder.error(), "Failed to read file: Is a directory (os error 21)");
}

// Writes the file, then grows it to 200 MiB as soon as a reader has opened it (and taken its size).
Result<std::string> read_while_growing(const std::string& path, std::size_t first_size) {
  // Written before the watch is added, so this write's own open is not reported.
  write_file(path, std::string(first_size, 'a'));
  const int events = inotify_init1(IN_CLOEXEC);
  // IN_OPEN reports any open of the file. The descriptor blocks, so the grower waits in read until
  // read_text_file opens the file.
  inotify_add_watch(events, path.c_str(), IN_OPEN);
  std::thread grower([&] {
    alignas(inotify_event) char buffer[4096];
    // truncate to a larger size extends the file to 200 MiB.
    if (read(events, buffer, sizeof buffer) > 0) truncate(path.c_str(), 200 * 1024 * 1024);
  });
  Result<std::string> text = read_text_file(path);
  // Joined before returning because the thread uses path and events by reference.
  grower.join();
  close(events);
  return text;
}

TEST(ReadTextFile, a_file_that_grows_past_the_limit_while_read_is_refused_by_its_size) {
  TemporaryFolder folder;
  const std::size_t first_size = 40 * 1024 * 1024;
  // 40 MiB is under the limit, so a refusal can only come from the size after growth, which the
  // message gives as 200.0 MB. A result of exactly first_size bytes means the growth came too
  // late, and the read is tried up to five more times.
  Result<std::string> text = read_while_growing(folder / "growing.md", first_size);
  // On a busy machine the grower may come only after the whole read; then it is tried again.
  for (int attempt = 0; attempt < 5 && text && text.value().size() == first_size; ++attempt) {
    text = read_while_growing(folder / "growing.md", first_size);
  }
  ASSERT_FALSE(text.ok()) << text.value().size() << " bytes read";
  EXPECT_EQ(text.error(), "File too large: 200.0 MB (maximum allowed: 50.0 MB)");
}

// The pipe and the character device are refused with EINVAL, and opening the FIFO does not wait
// for a writer. A link gives ELOOP when metadata is taken, whether it is the last component or a
// folder on the way.
TEST(ReadTextFile, pipes_devices_and_links_are_refused_without_waiting) {
  TemporaryFolder folder;
  ASSERT_EQ(mkfifo((folder / "pipe.md").c_str(), 0600), 0);
  write_file(folder / "real.md", "text");
  std::filesystem::create_symlink(folder / "real.md", folder / "link.md");
  std::filesystem::create_directory(folder / "notes");
  write_file(folder / "notes/a.md", "text");
  std::filesystem::create_directory_symlink(folder / "notes", folder / "notes-link");
  const struct {
    const char* name;
    std::string path;
    std::string message;
  } cases[] = {
      // Nobody writes into the pipe: an open that waited for a writer would never return.
      {"pipe", folder / "pipe.md", "Failed to read file: Invalid argument (os error 22)"},
      {"character device", "/dev/zero", "Failed to read file: Invalid argument (os error 22)"},
      {"link as the last component", folder / "link.md",
       "Cannot read file metadata: Too many levels of symbolic links (os error 40)"},
      {"link as a folder on the way", folder / "notes-link/a.md",
       "Cannot read file metadata: Too many levels of symbolic links (os error 40)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<std::string> text = read_text_file(c.path);
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error(), c.message);
  }
}

// Each rename is atomic, so doc.md is always either the file or the link. If the name is checked
// while it is a file and becomes a link before the read, read_text_file refuses a link at the last
// component, as the previous test shows, so only public can come back.
TEST(ReadTextFile, a_checked_name_swapped_for_a_link_never_gives_the_link_target) {
  TemporaryFolder folder;
  write_file(folder / "secret.txt", "SECRET");
  write_file(folder / "doc.md", "public");
  std::atomic<bool> stop{false};
  // Swaps doc.md between a file and a link to the secret, each in one rename.
  std::thread swapper([&] {
    // next is made fresh each turn, and renaming it over doc.md removes it from next.
    for (int i = 0; !stop; ++i) {
      const std::string next = folder / "next";
      if (i % 2 == 0) {
        std::filesystem::create_symlink(folder / "secret.txt", next);
      } else {
        write_file(next, "public");
      }
      std::rename(next.c_str(), (folder / "doc.md").c_str());
    }
  });
  int leaks = 0;
  int reads = 0;
  for (int i = 0; i < 4000; ++i) {
    // What read_file_content does: check the path, then read the canonical one.
    Result<std::string> canonical = validate_markdown_path(folder / "doc.md");
    if (!canonical) continue;
    Result<std::string> text = read_text_file(canonical.value());
    if (!text) continue;
    ++reads;
    if (text.value() != "public") ++leaks;
  }
  stop = true;
  swapper.join();
  EXPECT_EQ(leaks, 0) << "of " << reads << " reads";
  // At least one read must succeed, or zero leaks would show nothing.
  EXPECT_GT(reads, 0);
}

}  // namespace
}  // namespace quillmere::documents
