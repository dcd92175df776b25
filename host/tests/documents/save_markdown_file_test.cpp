/*
 * Tests save_markdown_file, which checks a Markdown save path and its text, writes the bytes, and
 * arms the self-save record in the WatcherControl when the destination is the watched file. Each
 * test starts from the fixture's folder and a fresh control. The folder holds doc.md, a.txt, the
 * folder x.md, the folder notes and the directory link notes-link. Refusals are checked by their
 * exact message and by what they leave unchanged. The record tests set watched_path through
 * control.lock(), save, then read pending_save_path, expected_hash and suppress_until back under
 * the lock.
 */
#include "documents/save_markdown_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "document_test_files.hpp"
#include "documents/markdown_files.hpp"
#include "documents/sha256_digest.hpp"

namespace quillmere::documents {
namespace {

using documents_test::read_file;
using documents_test::temporary_files_of;
using documents_test::TemporaryFolder;
using documents_test::write_file;

// folder and control are fresh for each test, and SetUp fills folder with the entries the tests
// name.
class SaveMarkdownFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(folder / "doc.md", "old\n");
    write_file(folder / "a.txt", "text\n");
    std::filesystem::create_directory(folder / "x.md");
    std::filesystem::create_directory(folder / "notes");
    std::filesystem::create_directory_symlink(folder / "notes", folder / "notes-link");
  }

  TemporaryFolder folder;
  WatcherControl control;
};

// Each case breaks one rule while passing all the rules checked before it, so its message shows
// the order. An oversized text is refused for its size even with a relative .txt path, which would
// also break the path and extension rules.
TEST_F(SaveMarkdownFileTest, refuses_with_the_first_rule_that_fails_and_changes_nothing) {
  const std::string base = folder.canonical();
  const std::string too_large(MAX_MARKDOWN_BYTES + 1, 'x');
  // Named with the process id so parallel runs do not share it. It is removed at the end.
  const std::string shm_file = "/dev/shm/quillmere-save-" + std::to_string(getpid()) + ".md";
  write_file(shm_file, "shared\n");
  // The x.md message names the canonical folder. Both /dev/shm paths are reported under /dev,
  // including the file that does not exist yet.
  const struct {
    const char* name;
    std::string path;
    std::string_view content;
    std::string message;
  } cases[] = {
      {"size comes before the path", "relative.txt", too_large, "Content is too large to save"},
      {"relative path is never resolved", "doc.md", "text", "Invalid save path"},
      {"two dots inside a name", folder / "a..b.md", "text", "Invalid save path"},
      {"climbing out of a folder", folder / "notes/../doc.md", "text", "Invalid save path"},
      {"existing text file", folder / "a.txt", "text", "只能保存 Markdown 文件"},
      {"new text file", folder / "b.txt", "text", "只能保存 Markdown 文件"},
      {"no extension", folder / "README", "text", "只能保存 Markdown 文件"},
      {"extension not UTF-8", folder / "a.\xFF", "text", "只能保存 Markdown 文件"},
      {"existing folder with a Markdown name", folder / "x.md", "text", "Path is not a file: " + base + "/x.md"},
      {"missing folder", folder / "nowhere/new.md", "text",
       "Invalid destination directory: No such file or directory (os error 2)"},
      {"existing file in a system folder", shm_file, "text",
       "Access denied: Cannot read files from system directory /dev"},
      {"new file in a system folder", "/dev/shm/quillmere-never-written.md", "text",
       "Access denied: Cannot read files from system directory /dev"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<void> saved = save_markdown_file(c.path, std::string(c.content), control);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), c.message);
  }
  // After all the refusals, doc.md and the shared file keep their text, and the never-written file
  // was not created.
  EXPECT_EQ(read_file(folder / "doc.md"), "old\n");
  EXPECT_EQ(read_file(shm_file), "shared\n");
  EXPECT_FALSE(std::filesystem::exists("/dev/shm/quillmere-never-written.md"));
  std::filesystem::remove(shm_file);
}

// Exactly the largest text is accepted here, while one byte more was refused above.
TEST_F(SaveMarkdownFileTest, writes_the_text_bytes_unchanged) {
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"empty text gives an empty file", ""},
      {"no byte-order mark added, line ends kept", "# T\r\nline\rend"},
      {"exactly the largest text", std::string(MAX_MARKDOWN_BYTES, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<void> saved = save_markdown_file(folder / "doc.md", c.content, control);
    ASSERT_TRUE(saved.ok()) << saved.error();
    // EXPECT_TRUE prints no operands when it fails, whereas EXPECT_EQ would print the whole
    // largest text.
    EXPECT_TRUE(read_file(folder / "doc.md") == c.content);
  }
  EXPECT_TRUE(temporary_files_of(folder.path(), "doc.md").empty());
}

// notes-link is resolved to the folder, but New.MD is kept as typed. Its upper-case extension is
// accepted and not turned into lower case.
TEST_F(SaveMarkdownFileTest, new_file_goes_into_the_canonical_folder_under_the_name_as_typed) {
  Result<void> saved = save_markdown_file(folder / "notes-link/New.MD", "new", control);
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(read_file(folder / "notes/New.MD"), "new");
  EXPECT_FALSE(std::filesystem::exists(folder / "notes/new.md"));
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "notes-link"));
}

// alias.md stays a link, and its target doc.md gets the text.
TEST_F(SaveMarkdownFileTest, saving_through_a_link_replaces_the_link_target) {
  std::filesystem::create_symlink(folder / "doc.md", folder / "alias.md");
  ASSERT_TRUE(save_markdown_file(folder / "alias.md", "through the link", control).ok());
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "alias.md"));
  EXPECT_EQ(read_file(folder / "doc.md"), "through the link");
}

// pending_save_path must hold the canonical path rather than the spelling given. suppress_until
// must lie between before and after, each plus SELF_SAVE_WINDOW, so it is a time taken during the
// call plus that window.
TEST_F(SaveMarkdownFileTest, saving_the_watched_file_arms_the_self_save_record) {
  const std::string canonical = folder.canonical() + "/doc.md";
  control.lock()->watched_path = canonical;
  const auto before = std::chrono::steady_clock::now();
  // Another spelling of the same file still counts as the watched one.
  ASSERT_TRUE(save_markdown_file(folder.path() + "//doc.md", "abc", control).ok());
  const auto after = std::chrono::steady_clock::now();

  auto record = control.lock();
  EXPECT_EQ(record->pending_save_path, canonical);
  // SHA-256 of "abc" (FIPS 180-4, appendix B.1).
  const Sha256Digest abc = {0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40,
                            0xde, 0x5d, 0xae, 0x22, 0x23, 0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17,
                            0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
  // expected_hash is the digest of the saved text, compared with the value above.
  EXPECT_EQ(record->expected_hash, abc);
  ASSERT_TRUE(record->suppress_until.has_value());
  EXPECT_GE(*record->suppress_until, before + SELF_SAVE_WINDOW);
  EXPECT_LE(*record->suppress_until, after + SELF_SAVE_WINDOW);
}

// The hash is checked inside the bounded run, before it returns. A refused write that had not
// armed the record therefore reports record not armed instead of the error.
TEST_F(SaveMarkdownFileTest, record_stays_armed_when_the_write_fails) {
  chmod((folder / "doc.md").c_str(), 0444);
  control.lock()->watched_path = folder.canonical() + "/doc.md";
  const std::string outcome = documents_test::run_bound_by_permission_bits([&]() -> std::string {
    Result<void> saved = save_markdown_file(folder / "doc.md", "new", control);
    if (saved) return "saved";
    return control.lock()->expected_hash == sha256_digest("new") ? saved.error() : "record not armed";
  });
  EXPECT_EQ(outcome, "无法原子替换原文件：Permission denied (os error 13)");
}

// Before each save of another file, the record is preset to values for doc.md. None of them may
// change, whether the other file is in the same folder or in notes.
TEST_F(SaveMarkdownFileTest, saving_another_file_leaves_the_record_as_it_was) {
  const auto earlier = std::chrono::steady_clock::now();
  const std::string watched = folder.canonical() + "/doc.md";
  for (const std::string& other : {folder / "copy.md", folder / "notes/other.md"}) {
    SCOPED_TRACE(other);
    {
      auto record = control.lock();
      record->watched_path = watched;
      record->pending_save_path = watched;
      record->expected_hash = sha256_digest("earlier");
      record->suppress_until = earlier;
    }
    ASSERT_TRUE(save_markdown_file(other, "copy", control).ok());
    auto record = control.lock();
    EXPECT_EQ(record->pending_save_path, watched);
    EXPECT_EQ(record->expected_hash, sha256_digest("earlier"));
    EXPECT_EQ(record->suppress_until, earlier);
  }
}

// With no watched_path, every field of the record stays empty after a save.
TEST_F(SaveMarkdownFileTest, nothing_is_armed_while_no_file_is_watched) {
  ASSERT_TRUE(save_markdown_file(folder / "doc.md", "new", control).ok());
  auto record = control.lock();
  EXPECT_FALSE(record->pending_save_path || record->expected_hash || record->suppress_until);
}

// After poison(), the save still writes the file and leaves the record unarmed, and lock() still
// gives access to the record.
TEST_F(SaveMarkdownFileTest, poisoned_control_saves_without_the_record) {
  control.lock()->watched_path = folder.canonical() + "/doc.md";
  control.poison();
  ASSERT_TRUE(save_markdown_file(folder / "doc.md", "saved anyway", control).ok());
  EXPECT_EQ(read_file(folder / "doc.md"), "saved anyway");
  auto record = control.lock();
  EXPECT_FALSE(record->pending_save_path || record->expected_hash || record->suppress_until);
}

}  // namespace
}  // namespace quillmere::documents
