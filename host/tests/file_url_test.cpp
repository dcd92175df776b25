/*
 * Tests the conversion between local paths and file URLs in both directions. Each listed path must
 * encode to exactly its URL, that URL must parse back unchanged, and decoding it must return the
 * original bytes. A second test checks which URLs give a local path at all.
 */
#include "util/file_url.hpp"

#include <gtest/gtest.h>

#include <string>

#include "util/url.hpp"

namespace quillmere {
namespace {

TEST(FileUrlOfPath, encodes_what_a_url_path_may_not_hold_and_reads_back_as_the_same_path) {
  const struct {
    std::string path;
    std::string url;
  } cases[] = {
      {"/home/ada/img/pic.png", "file:///home/ada/img/pic.png"},
      {"/", "file:///"},
      {"/notes/a b/\xC3\xBC.png", "file:///notes/a%20b/%C3%BC.png"},
      {"/x/#1?.png", "file:///x/%231%3F.png"},
      {"/x/100%.png", "file:///x/100%25.png"},
      {"/x/back\\slash|pipe.png", "file:///x/back%5Cslash%7Cpipe.png"},
      {"/x/\"<>^`{}\x7F\x01.png", "file:///x/%22%3C%3E%5E%60%7B%7D%7F%01.png"},
      {"/x/keep-these_~!$&'()*+,;=:@[].png", "file:///x/keep-these_~!$&'()*+,;=:@[].png"},
      {"/c|/drive-like", "file:///c%7C/drive-like"},
      {"/x/not-utf8-\xFF.png", "file:///x/not-utf8-%FF.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string url = file_url_of_path(c.path);
    EXPECT_EQ(url, c.url);
    // A URL reader keeps the text as it is and its path decodes to the original bytes.
    const auto parsed = url::parse(url);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->href(), url);
    // The round trip covers the byte 0xFF, which is not UTF-8: it is encoded alone as %FF and
    // decodes back to that one byte.
    EXPECT_EQ(local_path_of_file_url(url), c.path);
  }
}

TEST(LocalPathOfFileUrl, is_the_decoded_path_of_a_file_url_on_this_machine) {
  // The scheme matches without regard to case, localhost counts as this machine, query and
  // fragment are dropped, and %7A decodes to "z".
  EXPECT_EQ(local_path_of_file_url("FILE://localhost/dev/%7Aero?x#y"), "/dev/zero");
  // Dot segments are resolved ("/a/../b" gives "/b"), and a percent sign without two hex digits
  // after it stays as written.
  EXPECT_EQ(local_path_of_file_url("file:/a/../b%2"), "/b%2");
  EXPECT_EQ(local_path_of_file_url("file://server/share/x.png"), std::nullopt);
  EXPECT_EQ(local_path_of_file_url("https://example.com/x.png"), std::nullopt);
  EXPECT_EQ(local_path_of_file_url("pic.png"), std::nullopt);
}

}  // namespace
}  // namespace quillmere
