/*
 * Tests rewrite_image_sources, which scans HTML for tags that begin exactly with `<img src="` and
 * judges each source on its own. A local file inside the document folder becomes a file URL. A
 * path that leaves the folder, a source that is not a regular file, or a remote host off the
 * trusted list is replaced by the placeholder. Anything else is kept as written. Every call runs
 * inside with_stderr, so each case checks both the rewritten HTML and the diagnostic lines written
 * to standard error. The fixture builds a temporary tree of files and links, and every rewrite
 * uses the canonical docs folder as its base.
 */
#include "render/image_sources.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "../documents/document_test_files.hpp"
#include "render/image_placeholder.hpp"
#include "stderr_capture.hpp"

namespace quillmere::render {
namespace {

using documents_test::TemporaryFolder;
using documents_test::write_file;
using render_test::with_stderr;

// Builds the exact `<img src="` form the rewriter matches, plus a trailing alt so tests can see
// that the rest of the tag survives. The source is inserted unescaped, so quotes and ampersands
// reach the rewriter as written.
std::string tag(const std::string& src) { return "<img src=\"" + src + "\" alt=\"a\" />"; }

// A document folder "docs" with img/pic.png, a sibling other.png outside it, and links both ways.
class RewriteImageSources : public ::testing::Test {
 protected:
  RewriteImageSources() {
    std::filesystem::create_directories(root_ / "docs/img");
    write_file(root_ / "docs/img/pic.png", "png");
    write_file(root_ / "other.png", "png");
    // Three names that differ only in how the space or ampersand is spelt, so tests can show that
    // percent escapes and entities in a relative source are never decoded.
    write_file(root_ / "docs/a%20b.png", "png");
    write_file(root_ / "docs/a&b.png", "png");
    write_file(root_ / "docs/a b.png", "png");
    // The link's own path lies inside docs but its target does not, so resolving links must be
    // what blocks it.
    std::filesystem::create_symlink("../other.png", root_ / "docs/link-out.png");
    // A link inside that points inside: the rewritten URL names the target img/pic.png, not the
    // link.
    std::filesystem::create_symlink("img/pic.png", root_ / "docs/link-in.png");
    // A directory link back to the root, so up/other.png leaves the folder through a link rather
    // than through dot-dot.
    std::filesystem::create_symlink(root_.canonical(), root_ / "docs/up");
  }

  std::string rewrite(const std::string& html) {
    // Relative sources are resolved against the canonical docs folder, which is the same base the
    // expected URLs are built from.
    return rewrite_image_sources(*image_src_pattern().value(), html, folder());
  }

  // Built from the canonical root, so expected file URLs equal the paths the rewriter gets after
  // resolving links.
  std::string folder() const { return root_.canonical() + "/docs"; }
  std::string outside() const { return root_.canonical(); }

  TemporaryFolder root_;
};

// Only `<img src="` and the source are replaced. The tag's own closing quote then closes the
// placeholder's open alt value, so a blocked tag reads PLACEHOLDER followed by `" alt="a" />`.
const std::string PLACEHOLDER(BLOCKED_IMAGE_PLACEHOLDER);

// A remote source off the trusted hosts writes two lines, a warning and then the block, and both
// quote the source.
std::string untrusted_lines(const std::string& src) {
  return "Warning: Image URL from untrusted domain: " + src + "\nBlocked unsafe image URL: " + src + "\n";
}
// A path that leaves the folder writes a single line.
std::string traversal_line(const std::string& src) { return "Blocked path traversal attempt in image: " + src + "\n"; }

TEST_F(RewriteImageSources, local_sources_inside_the_folder_become_file_urls_and_the_rest_of_the_tag_stays) {
  const std::string pic_url = "file://" + folder() + "/img/pic.png";
  // The last case shows that the URL is percent-encoded: the file literally named a%20b.png
  // becomes a%2520b.png, its percent sign written as %25.
  const struct {
    const char* name;
    std::string src;
    std::string url;
  } cases[] = {
      {"relative path", "img/pic.png", pic_url},
      {"dot-dot that comes back", "img/../img/pic.png", pic_url},
      {"dot and doubled separators", "./img//pic.png", pic_url},
      {"backslashes separate too", "img\\pic.png", pic_url},
      {"absolute path inside", folder() + "/img/pic.png", pic_url},
      {"link inside pointing inside names its target", "link-in.png", pic_url},
      {"a literal percent escape names a file with that name", "a%20b.png", "file://" + folder() + "/a%2520b.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto [html, written] = with_stderr([&] { return rewrite(tag(c.src)); });
    EXPECT_EQ(html, "<img src=\"" + c.url + "\" alt=\"a\" />");
    // Accepted local sources write nothing to standard error.
    EXPECT_EQ(written, "");
  }
}

TEST_F(RewriteImageSources, sources_that_resolve_outside_the_folder_are_blocked) {
  // Each case leaves docs by a different route: dot-dot with either separator, an absolute path, a
  // link out, a directory link, or a leading pair of separators that is treated as a network share
  // whether or not it exists.
  const std::string cases[] = {
      "../other.png",
      "..\\other.png",
      "img/../../other.png",
      outside() + "/other.png",
      "link-out.png",
      "up/other.png",
      // Two separators name a network share; this one would even exist locally, yet is never looked up.
      "/" + folder() + "/img/pic.png",
      "//server/share/pic.png",
      "\\\\server\\share\\pic.png",
      "/\\server/pic.png",
  };
  for (const auto& src : cases) {
    SCOPED_TRACE(src);
    auto [html, written] = with_stderr([&] { return rewrite(tag(src)); });
    EXPECT_EQ(html, PLACEHOLDER + "\" alt=\"a\" />");
    EXPECT_EQ(written, traversal_line(src));
  }
}

// Sources that are neither blocked nor existing local files stay verbatim and silent. Here,
// ../absent.png shows that a missing target is kept rather than blocked as traversal. The file
// URLs show that an existing regular file outside the folder is left alone. Trusted hosts pass
// whatever the case, port or query.
TEST_F(RewriteImageSources, missing_files_and_other_schemes_stay_unchanged) {
  const std::string cases[] = {
      "img/absent.png",
      "../absent.png",
      "a&amp;b.png",  // entities are not decoded, so the file a&b.png is not found
      "a%20b%20.png",
      "javascript:alert(1)",
      "data:image/png;base64,iVBORw0KGgo=",
      "data:text/html,<b>x</b>",
      "DATA:image/gif,x",
      "file:///etc/passwd",
      "file:///absent/x.png",
      "FILE://server/share/x.png",
      "https://i.imgur.com/pic.png",
      "HTTPS://RAW.GITHUBUSERCONTENT.COM/a/b.png?x=1&amp;y=2",
      "https://upload.wikimedia.org:443/x.svg",
      // Only the host decides; the page's security policy is what refuses plain http.
      "http://img.shields.io/badge.svg",
  };
  for (const auto& src : cases) {
    SCOPED_TRACE(src);
    auto [html, written] = with_stderr([&] { return rewrite(tag(src)); });
    EXPECT_EQ(html, tag(src));
    EXPECT_EQ(written, "");
  }
}

// The web view would read such a file for ever ("/dev/zero") or wait on it ("a pipe").
TEST_F(RewriteImageSources, sources_naming_something_other_than_a_regular_file_are_blocked) {
  // Makes a named pipe inside docs; the test stops at once if it cannot be made.
  ASSERT_EQ(mkfifo((root_ / "docs/pipe").c_str(), 0600), 0);
  // File URLs are checked in any case, with the localhost host, and after their percent escapes
  // are decoded, unlike relative sources. Directories also count as not regular, including "." for
  // the folder itself.
  const std::string cases[] = {
      "file:///dev/zero",
      "file:///dev/urandom",
      "FILE:///dev/zero",
      "file://localhost/dev/zero",
      "file:///dev/%7Aero",
      "file://" + folder() + "/pipe",
      "file://" + folder() + "/img",
      "pipe",
      "img",
      ".",
  };
  for (const auto& src : cases) {
    SCOPED_TRACE(src);
    auto [html, written] = with_stderr([&] { return rewrite(tag(src)); });
    EXPECT_EQ(html, PLACEHOLDER + "\" alt=\"a\" />");
    // Unlike the traversal and untrusted-host cases, this block writes one line with its own
    // wording.
    EXPECT_EQ(written, "Blocked image that is not a regular file: " + src + "\n");
  }
}

TEST_F(RewriteImageSources, remote_sources_off_the_trusted_hosts_are_blocked_with_two_lines) {
  // Ways of hiding a host: a trusted name placed in the path or query, as user info before @, as
  // the prefix of another domain, or behind a backslash. An empty host and an IPv6 literal are
  // also refused, and the scheme's case makes no difference.
  const std::string cases[] = {
      "https://evil.example/pic.png",
      "HTTP://evil.example/pic.png",
      "https://evil.example/i.imgur.com/pic.png",
      "https://evil.example/?host=i.imgur.com",
      "https://i.imgur.com@evil.example/pic.png",
      "https://i.imgur.com.evil.example/pic.png",
      "https://evil.example\\@i.imgur.com/pic.png",
      "https://",
      "http://[::1]/x.png",
  };
  for (const auto& src : cases) {
    SCOPED_TRACE(src);
    auto [html, written] = with_stderr([&] { return rewrite(tag(src)); });
    EXPECT_EQ(html, PLACEHOLDER + "\" alt=\"a\" />");
    EXPECT_EQ(written, untrusted_lines(src));
  }
}

// Only the first 2,048 characters form the match. That head alone is judged and quoted in the
// messages, and the rest of the source stays as plain text after the placeholder.
TEST_F(RewriteImageSources, a_long_source_is_judged_on_its_first_2048_characters) {
  const std::string src = "https://evil.example/" + std::string(3000 - 21, 'a');
  auto [html, written] = with_stderr([&] { return rewrite(tag(src)); });
  // src.substr(2048) is the 952 characters past the cut, which are copied unchanged.
  EXPECT_EQ(html, PLACEHOLDER + src.substr(2048) + "\" alt=\"a\" />");
  EXPECT_EQ(written, untrusted_lines(src.substr(0, 2048)));

  // The search goes on where the judged part ended, so a tag start in the rest is a match of its own.
  const std::string capped = "https://evil.example/" + std::string(2048 - 21, 'a');
  EXPECT_EQ(with_stderr([&] { return rewrite(tag(capped + "<img src=")); }).first,
            PLACEHOLDER + "<img src=\" alt=\"a\" />");

  // Characters, not bytes: 2,048 two-byte letters are still one whole source.
  std::string wide = "https://evil.example/";
  for (int i = 0; i < 1000; ++i) wide += "\xC3\xA9";
  // The whole source, with its multi-byte letters intact, is quoted in both lines.
  EXPECT_EQ(with_stderr([&] { return rewrite(tag(wide)); }).second, untrusted_lines(wide));
}

TEST_F(RewriteImageSources, only_tags_beginning_exactly_with_img_src_in_double_quotes_are_vetted) {
  // Another attribute before src, single quotes, capitals, two spaces, an empty source and
  // entity-escaped text are all left alone, and nothing is written.
  const std::string cases[] = {
      "<img alt=\"a\" src=\"https://evil.example/x.png\">",
      "<img src='https://evil.example/x.png'>",
      "<IMG SRC=\"https://evil.example/x.png\">",
      "<img  src=\"https://evil.example/x.png\">",
      "<img src=\"\" alt=\"empty\">",
      "<p>&lt;img src=&quot;https://evil.example/x.png&quot;&gt;</p>",
  };
  for (const auto& html : cases) {
    SCOPED_TRACE(html);
    auto [rewritten, written] = with_stderr([&] { return rewrite(html); });
    EXPECT_EQ(rewritten, html);
    EXPECT_EQ(written, "");
  }
}

TEST_F(RewriteImageSources, each_match_is_judged_on_its_own_and_the_text_between_is_copied) {
  // One blocked, one local and one trusted source in a single string. The text between them,
  // newlines included, is copied, and only the blocked source writes lines.
  const std::string html = "<p>" + tag("https://evil.example/x.png") + " and " + tag("img/pic.png") + "</p>\n<p>" +
                           tag("https://i.imgur.com/y.png") + "</p>\n";
  auto [rewritten, written] = with_stderr([&] { return rewrite(html); });
  EXPECT_EQ(rewritten, "<p>" + PLACEHOLDER + "\" alt=\"a\" /> and <img src=\"file://" + folder() +
                           "/img/pic.png\" alt=\"a\" /></p>\n<p>" + tag("https://i.imgur.com/y.png") + "</p>\n");
  EXPECT_EQ(written, untrusted_lines("https://evil.example/x.png"));
}

// 249 bytes are exactly 83 groups of three, so base64 gives 83 × 4 = 332 characters with no
// padding. The alt value is left open so the rewritten tag's own quote closes it.
TEST(BlockedImagePlaceholder, is_the_249_byte_svg_in_332_base64_characters_with_an_open_alt) {
  EXPECT_EQ(BLOCKED_IMAGE_SVG.size(), 249u);
  EXPECT_EQ(BLOCKED_IMAGE_PLACEHOLDER,
            "<img src=\"data:image/svg+xml;base64,"
            "PHN2ZyB3aWR0aD0iMjAwIiBoZWlnaHQ9IjEwMCIgeG1sbnM9Imh0dHA6Ly93d3cudzMub3JnLzIwMDAvc3ZnIj48cmVjdCB3aWR0aD0iMTAw"
            "JSIgaGVpZ2h0PSIxMDAlIiBmaWxsPSIjZGRkIi8+PHRleHQgeD0iNTAlIiB5PSI1MCUiIGZvbnQtZmFtaWx5PSJBcmlhbCwgc2Fucy1zZXJp"
            "ZiIgZm9udC1zaXplPSIxNCIgZmlsbD0iIzk5OSIgdGV4dC1hbmNob3I9Im1pZGRsZSIgZHk9Ii4zZW0iPkJsb2NrZWQgSW1hZ2U8L3RleHQ+"
            "PC9zdmc+\" alt=\"Blocked unsafe image");
}

}  // namespace
}  // namespace quillmere::render
