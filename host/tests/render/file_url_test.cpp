/*
 * Checks that file_url_of_path percent-encodes the bytes a URL path may not hold while leaving the
 * allowed ones as they are. Each result must also come back unchanged from url::parse, and
 * decoding its path with a small local decoder must give back the original bytes.
 */
#include "render/file_url.hpp"

#include <gtest/gtest.h>

#include <string>

#include "util/url.hpp"

namespace quillmere::render {
namespace {

// Turns each "%XY" into the byte with hex value XY and copies every other character as it is;
// std::stoi reads the two digits in base 16.
std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A '%' with fewer than two characters after it is copied as it stands rather than decoded.
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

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
    EXPECT_EQ(percent_decoded(std::string_view(url).substr(7)), c.path);
  }
}

}  // namespace
}  // namespace quillmere::render
