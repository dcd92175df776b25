#include "documents/safe_save.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "document_test_files.hpp"

namespace quillmere::documents {
namespace {

using documents_test::CurrentFolderChange;
using documents_test::permission_bits;
using documents_test::read_file;
using documents_test::temporary_files_of;
using documents_test::TemporaryFolder;
using documents_test::write_file;

TEST(SafeSave, temporary_name_carries_name_process_time_and_attempt) {
  EXPECT_EQ(safe_save_temp_name("a.md", 4242, 1'700'000'000'123'456'789, 0),
            ".a.md.quillmere-4242-1700000000123456789-0.tmp");
  EXPECT_EQ(safe_save_temp_name("a.md", 1, 0, 31), ".a.md.quillmere-1-0-31.tmp");
}

TEST(SafeSave, replaces_or_creates_the_destination_and_leaves_no_temporary_file) {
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
    TemporaryFolder folder;
    if (c.before) write_file(folder / "doc.md", *c.before);
    Result<void> saved = safe_save(folder / "doc.md", c.bytes);
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(read_file(folder / "doc.md"), c.bytes);
    EXPECT_TRUE(temporary_files_of(folder.path(), "doc.md").empty());
  }
}

TEST(SafeSave, keeps_the_permission_bits_of_the_destination) {
  for (mode_t mode : {0600, 0640, 0664, 0755, 0606}) {
    SCOPED_TRACE(mode);
    TemporaryFolder folder;
    write_file(folder / "doc.md", "old");
    chmod((folder / "doc.md").c_str(), mode);
    ASSERT_TRUE(safe_save(folder / "doc.md", "new").ok());
    EXPECT_EQ(permission_bits(folder / "doc.md"), mode);
  }
}

TEST(SafeSave, new_destination_gets_the_permission_bits_of_a_new_file) {
  TemporaryFolder folder;
  const mode_t mask = umask(027);
  Result<void> saved = safe_save(folder / "doc.md", "new");
  umask(mask);
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(permission_bits(folder / "doc.md"), 0640);
}

TEST(SafeSave, refuses_a_read_only_destination_even_for_root_and_leaves_it_untouched) {
  TemporaryFolder folder;
  write_file(folder / "doc.md", "keep me");
  chmod((folder / "doc.md").c_str(), 0444);
  Result<void> saved = safe_save(folder / "doc.md", "new");
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), "无法原子替换原文件：Permission denied (os error 13)");
  EXPECT_EQ(read_file(folder / "doc.md"), "keep me");
  EXPECT_EQ(permission_bits(folder / "doc.md"), 0444);
  EXPECT_TRUE(temporary_files_of(folder.path(), "doc.md").empty());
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
    Result<void> saved = safe_save(c.destination, "bytes");
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), c.message);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(SafeSave, refuses_a_folder_as_destination_and_removes_its_temporary_file) {
  TemporaryFolder folder;
  std::filesystem::create_directory(folder / "x.md");
  Result<void> saved = safe_save(folder / "x.md", "bytes");
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), "无法原子替换原文件：Is a directory (os error 21)");
  EXPECT_TRUE(std::filesystem::is_directory(folder / "x.md"));
  EXPECT_TRUE(temporary_files_of(folder.path(), "x.md").empty());
}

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
    Result<void> saved = safe_save(c.destination, "bytes");
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), c.message);
  }
}

TEST(SafeSave, relative_destination_is_written_in_the_current_folder) {
  TemporaryFolder folder;
  CurrentFolderChange change(folder.path());
  ASSERT_TRUE(safe_save("doc.md", "here").ok());
  EXPECT_EQ(read_file(folder / "doc.md"), "here");
  EXPECT_TRUE(temporary_files_of(folder.path(), "doc.md").empty());
}

}  // namespace
}  // namespace quillmere::documents
