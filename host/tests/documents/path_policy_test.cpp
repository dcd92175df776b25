/*
 * Checks validate_markdown_path, protected_folder_of and paths_equal against real files. The
 * fixture builds a temporary folder of Markdown and other files, subfolders and symbolic links,
 * plus a second folder reached through a link. validate_markdown_path either returns the fully
 * resolved path or refuses with one message. The cases show the order of its checks: a ".."
 * anywhere in the text, then resolution errors reported with the system's text, then a check that
 * the target is a regular file, then the extension of the resolved target. Protected system
 * folders are matched as lower-cased text prefixes of the resolved path. paths_equal compares
 * resolved forms when they exist and the raw text otherwise.
 */
#include "documents/path_policy.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "document_test_files.hpp"

namespace quillmere::documents {
namespace {

using documents_test::CurrentFolderChange;
using documents_test::TemporaryFolder;
using documents_test::write_file;

// The system's text for a missing path (errno 2), appended to the resolution refusals.
constexpr const char* kMissing = "No such file or directory (os error 2)";

class PathPolicyTest : public ::testing::Test {
 protected:
  // Every case of the main test relies on these files, folders and links.
  void SetUp() override {
    // The names cover each accepted extension in several letter cases, names with no extension or
    // an empty one, an extension that is not valid UTF-8, and ".." inside a name.
    for (const char* name : {"a.md", "README.MD", "a.Markdown", "b.mdown", "c.mkd", "a.txt", "b.txt", ".md", "a.",
                             "noext", "k.m\u212Ad", "a.\xff", "my..notes.md"}) {
      write_file(folder / name, "# text\n");
    }
    // A folder with a Markdown name, for the not-a-file refusal.
    std::filesystem::create_directory(folder / "x.md");
    std::filesystem::create_directory(folder / "sub");
    write_file(folder / "sub/n.md", "");
    write_file(outside / "elsewhere.md", "");
    // A Markdown-named link to a text file; the extension is taken from the target, so it is
    // refused as txt.
    std::filesystem::create_symlink(folder / "b.txt", folder / "link.md");
    // A link to a file that does not exist, which fails to resolve like a missing file.
    std::filesystem::create_symlink(folder / "gone.md", folder / "dangling.md");
    // A link into the second folder, accepted and returned as its target's path.
    std::filesystem::create_symlink(outside / "elsewhere.md", folder / "outside.md");
  }

  TemporaryFolder folder;
  TemporaryFolder outside;
};

// One case: an expected resolved path when accepted, otherwise the expected message.
struct PolicyCase {
  const char* name;
  std::string path;
  std::optional<std::string> canonical;  // when the path is accepted
  std::string message;                   // when it is refused
};

TEST_F(PathPolicyTest, accepts_markdown_files_and_refuses_everything_else_with_its_message) {
  // Accepted paths come back fully resolved, so expected paths are built on the folder's resolved
  // form, not its raw path.
  const std::string& base = folder.canonical();
  const PolicyCase cases[] = {
      {"lower-case extension", folder / "a.md", base + "/a.md", ""},
      {"upper-case extension", folder / "README.MD", base + "/README.MD", ""},
      {"mixed-case long extension", folder / "a.Markdown", base + "/a.Markdown", ""},
      {"mdown", folder / "b.mdown", base + "/b.mdown", ""},
      {"mkd", folder / "c.mkd", base + "/c.mkd", ""},
      {"Kelvin sign lower-cases to k", folder / "k.m\u212Ad", base + "/k.m\u212Ad", ""},
      {"extra slashes and dot components", folder.path() + "//sub/./n.md", base + "/sub/n.md", ""},
      {"link out of the folder resolves to its target", folder / "outside.md", outside.canonical() + "/elsewhere.md",
       ""},
      {"two dots inside a name", folder / "my..notes.md", std::nullopt,
       "Path traversal detected: '..' not allowed in file paths"},
      {"climbing out of a folder", folder / "sub/../a.md", std::nullopt,
       "Path traversal detected: '..' not allowed in file paths"},
      {"missing file", folder / "missing.md", std::nullopt, std::string("Invalid file path: ") + kMissing},
      {"missing parent folder", folder / "nowhere/a.md", std::nullopt, std::string("Invalid file path: ") + kMissing},
      {"dangling link", folder / "dangling.md", std::nullopt, std::string("Invalid file path: ") + kMissing},
      {"file used as a folder", folder / "a.md/", std::nullopt, "Invalid file path: Not a directory (os error 20)"},
      {"NUL byte inside the text", folder / std::string("a.md\0.txt", 9), std::nullopt,
       "Invalid file path: Invalid argument (os error 22)"},
      {"folder named x.md", folder / "x.md", std::nullopt, "Path is not a file: " + base + "/x.md"},
      {"text file", folder / "a.txt", std::nullopt, "Invalid file extension: txt. Only markdown files are allowed."},
      {"link named .md to a text file", folder / "link.md", std::nullopt,
       "Invalid file extension: txt. Only markdown files are allowed."},
      {"hidden file .md has no extension", folder / ".md", std::nullopt,
       "File must have a valid markdown extension (.md, .markdown, .mdown, .mkd)"},
      {"no extension", folder / "noext", std::nullopt,
       "File must have a valid markdown extension (.md, .markdown, .mdown, .mkd)"},
      {"name ending in a dot", folder / "a.", std::nullopt,
       "Invalid file extension: . Only markdown files are allowed."},
      {"extension not UTF-8", folder / "a.\xff", std::nullopt, "Invalid file extension encoding"},
  };
  // The streamed error or value shows what came back instead when a case takes the wrong branch.
  for (const PolicyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Result<std::string> result = validate_markdown_path(c.path);
    if (c.canonical) {
      ASSERT_TRUE(result.ok()) << result.error();
      EXPECT_EQ(result.value(), *c.canonical);
    } else {
      ASSERT_FALSE(result.ok()) << result.value();
      EXPECT_EQ(result.error(), c.message);
    }
  }
}

// A relative path is resolved against the process's current folder.
TEST_F(PathPolicyTest, relative_paths_are_taken_from_the_current_folder) {
  CurrentFolderChange change(folder.path());
  Result<std::string> plain = validate_markdown_path("a.md");
  ASSERT_TRUE(plain.ok()) << plain.error();
  EXPECT_EQ(plain.value(), folder.canonical() + "/a.md");
  Result<std::string> nested = validate_markdown_path("sub/n.md");
  ASSERT_TRUE(nested.ok()) << nested.error();
  EXPECT_EQ(nested.value(), folder.canonical() + "/sub/n.md");
}

// Removing the current folder makes resolving a relative path fail with the system's missing-path
// text.
TEST_F(PathPolicyTest, relative_path_fails_when_the_current_folder_is_gone) {
  std::filesystem::create_directory(folder / "doomed");
  CurrentFolderChange change(folder / "doomed");
  std::filesystem::remove(folder / "doomed");
  Result<std::string> result = validate_markdown_path("a.md");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), std::string("Failed to get current directory: ") + kMissing);
  // An absolute path does not need the current folder.
  EXPECT_TRUE(validate_markdown_path(folder / "a.md").ok());
}

// Protection is checked on the resolved path, so a link from an ordinary folder to a file under
// /dev is refused the same way.
TEST(PathPolicy, refuses_markdown_files_in_system_folders_also_through_links) {
  // /dev/shm is writable by everyone, so a real Markdown file under a protected folder can exist.
  const std::string shm_file = "/dev/shm/quillmere-policy-" + std::to_string(getpid()) + ".md";
  write_file(shm_file, "# shared\n");
  TemporaryFolder folder;
  std::filesystem::create_symlink(shm_file, folder / "innocent.md");
  for (const std::string& path : {shm_file, folder / "innocent.md"}) {
    SCOPED_TRACE(path);
    Result<std::string> result = validate_markdown_path(path);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Access denied: Cannot read files from system directory /dev");
  }
  // Removes the shared-memory file, which lies outside the temporary folder.
  std::filesystem::remove(shm_file);
}

// A match needs no separator after the prefix, so /binx and /lib64 count. The comparison is
// lower-cased, and a protected name deeper in the path does not match.
TEST(PathPolicy, protected_folders_are_plain_text_prefixes_tested_in_order) {
  const struct {
    const char* path;
    std::optional<std::string_view> folder;
  } cases[] = {
      {"/usr/share/a.md", "/usr"},
      {"/etc/a.md", "/etc"},
      {"/binx/a.md", "/bin"},  // no separator needed after the prefix
      {"/lib64/a.md", "/lib"},
      {"/BOOT/a.md", "/boot"},  // compared lower-cased
      {"/proc/self/a.md", "/proc"},
      {"/home/user/usr/a.md", std::nullopt},
      {"/tmp/etc/a.md", std::nullopt},
      {"/", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // protected_folder_of returns the matching prefix as written, or nothing.
    EXPECT_EQ(protected_folder_of(c.path), c.folder);
  }
}

// Existing paths are compared after resolving links, extra slashes and dots; missing ones are
// compared as the text given.
TEST_F(PathPolicyTest, paths_equal_compares_canonical_forms_case_sensitively) {
  // A second name for a.md, to show that links compare equal to their target.
  std::filesystem::create_symlink(folder / "a.md", folder / "alias.md");
  const struct {
    const char* name;
    std::string a;
    std::string b;
    bool equal;
  } cases[] = {
      {"same text", folder / "a.md", folder / "a.md", true},
      {"through a link", folder / "alias.md", folder / "a.md", true},
      {"plain against canonical form", folder.path() + "//./a.md", folder.canonical() + "/a.md", true},
      {"letter case differs on a case-sensitive disk", folder / "README.MD", folder / "readme.md", false},
      {"two files", folder / "a.md", folder / "b.mdown", false},
      {"existing against missing", folder / "a.md", folder / "gone.md", false},
      {"missing file compared as written", folder / "gone.md", folder / "gone.md", true},
      {"missing file spelt differently", folder / "gone.md", folder / "./gone.md", false},
      {"missing files differing in \u00e9 and \u00c9", folder / "caf\u00e9.md", folder / "caf\u00c9.md", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Letter case counts in both branches, for an existing README.MD and for two missing names.
    EXPECT_EQ(paths_equal(c.a, c.b), c.equal);
  }
}

}  // namespace
}  // namespace quillmere::documents
