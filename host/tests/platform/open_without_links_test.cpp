/*
 * Checks that open_without_links and the walk that stands in for it on kernels without openat2
 * open a path only when no step of it is a symbolic link. The bool parameter runs every case once
 * against each function. SetUp builds a fresh temporary tree holding a real folder and file, a
 * link to the file and a link to the folder, and TearDown removes it. A second test checks that
 * read_regular_file reads at most one byte past its limit.
 */
#include "platform/open_without_links.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/read_regular_file.hpp"

namespace quillmere::platform {
namespace {

class OpenWithoutLinks : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmere-links-XXXXXX").string();
    // The temporary folder is resolved through realpath because the system's temporary path may
    // itself pass through a link, which would make even the plain cases fail to open.
    char* resolved = realpath(mkdtemp(pattern.data()), nullptr);
    folder_ = resolved;
    free(resolved);
    std::filesystem::create_directory(folder_ + "/notes");
    std::ofstream(folder_ + "/notes/a.md") << "text";
    // Both links take absolute targets, so each one would resolve if it were followed rather than
    // refused.
    std::filesystem::create_symlink(folder_ + "/notes/a.md", folder_ + "/notes/link.md");
    std::filesystem::create_directory_symlink(folder_ + "/notes", folder_ + "/notes-link");
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // The openat2 call, or the walk that stands in for it on kernels without one.
  Result<FileDescriptor> open(const std::string& path) const {
    // A parameter of true picks the walk and false picks the openat2 call, matching the suffix
    // names given at instantiation.
    return GetParam() ? open_without_links_by_walk(path, O_RDONLY) : open_without_links(path, O_RDONLY);
  }

  std::string folder_;
};

TEST_P(OpenWithoutLinks, opens_paths_without_links_and_refuses_a_link_at_any_step) {
  const struct {
    const char* name;
    std::string path;
    bool opens;
  } cases[] = {
      {"plain file", folder_ + "/notes/a.md", true},
      {"empty and dot components", folder_ + "//notes/./a.md", true},
      {"a folder", folder_ + "/notes", true},
      {"the root", "/", true},
      {"link as the last component", folder_ + "/notes/link.md", false},
      {"link as a folder on the way", folder_ + "/notes-link/a.md", false},
      {"missing file", folder_ + "/notes/missing.md", false},
      {"a file taken for a folder", folder_ + "/notes/a.md/b.md", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(open(c.path).ok(), c.opens);
  }
  const std::filesystem::path previous = std::filesystem::current_path();
  // The current folder is shared by the whole process. Since EXPECT does not stop the test, the
  // previous folder is always set back before other tests run.
  std::filesystem::current_path(folder_);
  EXPECT_TRUE(open("notes/a.md").ok()) << "relative to the current folder";
  // This is the relative form of the folder-link case, checked to be refused just as the absolute
  // form is.
  EXPECT_FALSE(open("notes-link/a.md").ok());
  std::filesystem::current_path(previous);
}

// The name generator turns the parameter into the by_openat2 and by_walk suffixes shown in test
// names.
INSTANTIATE_TEST_SUITE_P(Both, OpenWithoutLinks, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "by_walk" : "by_openat2"; });

TEST(ReadRegularFile, reads_at_most_one_byte_past_the_limit) {
  // The process id keeps the file name distinct when several test runs share the temporary folder.
  const std::string path = std::filesystem::temp_directory_path() / ("quillmere-limit-" + std::to_string(getpid()));
  std::ofstream(path) << std::string(100, 'x');
  for (std::uint64_t limit : {0u, 10u, 99u, 100u, 1000u}) {
    SCOPED_TRACE(limit);
    Result<std::string> bytes = read_regular_file(path, limit);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    // The file holds 100 bytes: a limit of 0 reads 1 byte, 10 reads 11, 99 reads 100, and both 100
    // and 1000 stop at the file's 100.
    EXPECT_EQ(bytes.value().size(), std::min<std::uint64_t>(limit + 1, 100));
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace quillmere::platform
