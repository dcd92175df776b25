// What a saved file keeps of the one it replaces, saved by root and by other users of a shared
// folder: owner, group, permission bits, access ACL and the user's extended attributes.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "document_test_files.hpp"
#include "documents/safe_save.hpp"

namespace quillmere::documents {
namespace {

using documents_test::read_file;
using documents_test::run_as_user;
using documents_test::TemporaryFolder;
using documents_test::write_file;

// Ids used to make files of other users; they need no account on the system.
constexpr uid_t OWNER = 1000;
// The user who saves another user's file in several of the cases.
constexpr uid_t SAVER = 1001;
// A group shared by owner and saver.
constexpr gid_t SHARED_GROUP = 2000;

// An ACL in the kernel's own form: a version, then tag, permissions and id for each entry.
std::string acl_bytes(std::vector<std::tuple<std::uint16_t, std::uint16_t, std::uint32_t>> entries) {
  // The header and entries are copied in the host's byte order.
  std::string bytes("\x02\x00\x00\x00", 4);
  for (const auto& [tag, permissions, id] : entries) {
    const std::uint16_t halves[2] = {tag, permissions};
    bytes.append(reinterpret_cast<const char*>(halves), sizeof halves);
    bytes.append(reinterpret_cast<const char*>(&id), sizeof id);
  }
  return bytes;
}

// Id field value for entries that name no user or group.
constexpr std::uint32_t NO_ID = 0xffffffff;
// user::rw-, user:1001:rw-, group::r--, mask::rw-, other::r--
const std::string SAVER_MAY_WRITE =
    acl_bytes({{0x01, 6, NO_ID}, {0x02, 6, SAVER}, {0x04, 4, NO_ID}, {0x10, 6, NO_ID}, {0x20, 4, NO_ID}});

// What must survive a save. Any ACL shows up among the extended attributes, so equality also
// compares it.
struct Attributes {
  uid_t owner;
  gid_t group;
  mode_t bits;
  std::map<std::string, std::string> extended;
  bool operator==(const Attributes&) const = default;
};

// Lets gtest print attributes on a mismatch: the bits in octal, and only the size of each extended
// attribute's value.
std::ostream& operator<<(std::ostream& out, const Attributes& a) {
  out << a.owner << ":" << a.group << " " << std::oct << a.bits << std::dec;
  for (const auto& [name, value] : a.extended) out << " " << name << "(" << value.size() << " bytes)";
  return out;
}

// A failing stat leaves zeros, and a failing listxattr leaves the extended map empty; both then
// show up as a mismatch.
Attributes attributes_of(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  // The mask keeps the permission bits together with the setuid, setgid and sticky bits, and drops
  // the file type.
  Attributes found{info.st_uid, info.st_gid, static_cast<mode_t>(info.st_mode & 07777), {}};
  char names[4096];
  const ssize_t size = listxattr(path.c_str(), names, sizeof names);
  // listxattr fills the buffer with names, each ending in a NUL, so each step moves past one name
  // and its terminator.
  for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::string(names + at).size()) + 1) {
    const std::string name(names + at);
    char value[4096];
    const ssize_t length = getxattr(path.c_str(), name.c_str(), value, sizeof value);
    // A name whose value cannot be read is left out.
    if (length >= 0) found.extended[name] = std::string(value, static_cast<std::size_t>(length));
  }
  return found;
}

// Tells a file written in place (same inode) from one replaced by a new file.
ino_t inode_of(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_ino;
}

// Runs the save as the given user, with that user's id also as group id plus the given extra
// groups, and returns "saved" or the save's message.
std::string save_as(uid_t user, std::vector<gid_t> groups, const std::string& path, const std::string& bytes) {
  return run_as_user(user, user, std::move(groups), [&]() -> std::string {
    auto saved = safe_save(path, bytes);
    return saved ? "saved" : saved.error();
  });
}

// For each case the test sets owner, group, bits, a user attribute and an optional ACL, saves as
// the case's user, and checks that content changed, attributes stayed, the inode changed only as
// expected and no temporary file is left.
TEST(SafeSaveAttributes, the_saved_file_keeps_owner_group_bits_acl_and_user_attributes) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to make files of other users and save as them";
  struct Case {
    const char* name;
    uid_t saver;
    std::vector<gid_t> saver_groups;
    uid_t owner;
    gid_t group;
    mode_t bits;
    std::string acl;  // none when empty
    bool same_file;   // written in place, as the owner cannot be kept by a replacement
  };
  const Case cases[] = {
      {"root saves another user's file that the bits would not let it write", 0, {}, OWNER, SHARED_GROUP, 0644, "", false},
      {"root saves root's file of a shared group", 0, {}, 0, SHARED_GROUP, 0664, "", false},
      {"root saves a file with an ACL", 0, {}, OWNER, OWNER, 0664, SAVER_MAY_WRITE, false},
      {"a member of the group saves another member's file", SAVER, {SHARED_GROUP}, OWNER, SHARED_GROUP, 0664, "", true},
      {"a user whom only an ACL lets write saves it", SAVER, {}, OWNER, OWNER, 0664, SAVER_MAY_WRITE, true},
      {"a user saves the own file of a group of theirs", SAVER, {SHARED_GROUP}, SAVER, SHARED_GROUP, 0640, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryFolder folder;
    // The world-writable folder lets a non-root saver create files next to the document.
    chmod(folder.path().c_str(), 0777);
    const std::string doc = folder / "doc.md";
    write_file(doc, "old text");
    ASSERT_EQ(chown(doc.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(chmod(doc.c_str(), c.bits), 0);
    // The user attribute must survive every save; a disk without extended attributes cannot run
    // the test.
    ASSERT_EQ(setxattr(doc.c_str(), "user.origin", "kept", 4, 0), 0) << "extended attributes unsupported here";
    if (!c.acl.empty()) {
      // The ACL is set through its extended attribute in the kernel's form built by acl_bytes.
      ASSERT_EQ(setxattr(doc.c_str(), "system.posix_acl_access", c.acl.data(), c.acl.size(), 0), 0);
    }
    const Attributes before = attributes_of(doc);
    const ino_t inode = inode_of(doc);

    // In every case the saver is allowed to write the file, so the save must succeed.
    EXPECT_EQ(save_as(c.saver, c.saver_groups, doc, "new text"), "saved");
    EXPECT_EQ(read_file(doc), "new text");
    EXPECT_EQ(attributes_of(doc), before);
    // The same inode means the file was written in place, as in the cases where the saver is not
    // the owner; a new inode means it was replaced.
    EXPECT_EQ(inode_of(doc) == inode, c.same_file);
    // Neither way of saving may leave a temporary file next to doc.md.
    EXPECT_TRUE(documents_test::temporary_files_of(folder.path(), "doc.md").empty());
  }
}

// A folder's default ACL would give the new file entries the old one never had.
TEST(SafeSaveAttributes, a_folder_default_acl_is_not_added_to_a_file_that_had_none) {
  // Runs as any user: the file and folder belong to the one running the test.
  TemporaryFolder folder;
  const std::string doc = folder / "doc.md";
  write_file(doc, "old text");
  chmod(doc.c_str(), 0640);
  const std::string others_write =
      acl_bytes({{0x01, 7, NO_ID}, {0x02, 7, SAVER}, {0x04, 5, NO_ID}, {0x10, 7, NO_ID}, {0x20, 7, NO_ID}});
  // The folder's default ACL would apply to a file newly created in it, such as a replacement.
  ASSERT_EQ(setxattr(folder.path().c_str(), "system.posix_acl_default", others_write.data(), others_write.size(), 0), 0);
  const Attributes before = attributes_of(doc);
  auto saved = safe_save(doc, "new text");
  ASSERT_TRUE(saved.ok()) << saved.error();
  // The saved file must have the same bits and the same absence of an ACL as before.
  EXPECT_EQ(attributes_of(doc), before);
}

}  // namespace
}  // namespace quillmere::documents
