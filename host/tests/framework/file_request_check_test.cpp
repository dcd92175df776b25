/*
 * Tests file_url_target, which sorts a file URL by what it names on this machine: a regular file,
 * nothing at all, or anything else. A fixture makes a new temporary folder for each test and
 * removes it afterwards. The folder holds a regular file with a space in its name, a named pipe, a
 * subfolder, and links to a device and to the regular file. The cases show that a link is judged
 * by what it points to and that a query does not change the path looked up.
 */
#include "framework/file_request_check.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "util/file_url.hpp"

namespace quillmere::framework {
namespace {

class FileUrlTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing X's in place, so the pattern must be a writable buffer; the
    // result is the new folder's name.
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmere-file-requests-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    // The temporary ofstream writes the file and closes it before this statement ends.
    std::ofstream(folder_ + "/a b.png") << "png";
    ASSERT_EQ(mkfifo((folder_ + "/pipe").c_str(), 0600), 0);
    std::filesystem::create_directory(folder_ + "/folder");
    // The link's name ends in .png, yet it points to a device, so the name alone must not make it
    // loadable.
    std::filesystem::create_symlink("/dev/zero", folder_ + "/zero-link.png");
    std::filesystem::create_symlink(folder_ + "/a b.png", folder_ + "/picture-link.png");
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Uses the application's own encoder, so "a b.png" becomes "a%20b.png".
  std::string url_of(const std::string& name) const { return file_url_of_path(folder_ + "/" + name); }

  std::string folder_;
};

// Percent escapes are decoded before the lookup: "a%20%62.png" names "a b.png", and
// "/dev/zero?x.png" is judged by /dev/zero.
TEST_F(FileUrlTargetTest, only_a_regular_file_of_this_machine_may_be_loaded_whatever_names_it) {
  const struct {
    const char* name;
    std::string url;
    FileUrlTarget target;
  } cases[] = {
      {"regular file, its space percent-encoded", url_of("a b.png"), FileUrlTarget::regular_file},
      {"link to a regular file", url_of("picture-link.png"), FileUrlTarget::regular_file},
      {"localhost as the host", "file://localhost" + folder_ + "/a%20b.png", FileUrlTarget::regular_file},
      {"query and fragment", url_of("a b.png") + "?v=2#top", FileUrlTarget::regular_file},
      {"encoded letters and scheme case", "FILE://" + folder_ + "/a%20%62.png", FileUrlTarget::regular_file},
      {"folder", url_of("folder"), FileUrlTarget::other},
      {"folder with a slash", url_of("folder") + "/", FileUrlTarget::other},
      {"device", "file:///dev/zero", FileUrlTarget::other},
      {"pipe", url_of("pipe"), FileUrlTarget::other},
      {"link to a device", url_of("zero-link.png"), FileUrlTarget::other},
      {"a query does not hide a device", "file:///dev/zero?x.png", FileUrlTarget::other},
      {"file on another machine", "file://server/share/a.png", FileUrlTarget::other},
      {"missing file", url_of("absent.png"), FileUrlTarget::missing},
      {"missing folder", url_of("absent/a.png"), FileUrlTarget::missing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(file_url_target(c.url), c.target) << c.url;
  }
}

}  // namespace
}  // namespace quillmere::framework
