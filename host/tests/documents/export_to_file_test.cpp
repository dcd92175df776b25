/*
 * Checks how export_to_file refuses a path or a payload, and how the HTML and DOCX export calls
 * write files. Refusals are checked in a fixed order: size first, then the path text, then the
 * name, then the extension, then the parent folder. Each case is built so that only one check can
 * fail, or so that an earlier check must win. Later tests cover the inclusive byte limit, writing
 * to the path exactly as given, replacing existing files, and passing on the message from the
 * underlying save.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "documents/export_to_file.hpp"
#include "document_test_files.hpp"

namespace quillmere::documents {
namespace {

using documents_test::read_file;
using documents_test::TemporaryFolder;
using documents_test::write_file;

// Refusal messages as export_to_file returns them, compared byte for byte.
const std::string SIZE_REFUSED = "导出内容为空或过大";
const std::string PATH_REFUSED = "导出路径无效";
const std::string NAME_REFUSED = "导出文件名无效";
const std::string HTML_EXTENSION_REFUSED = "导出文件必须使用 .html 扩展名";
const std::string MISSING_FOLDER = "导出目录不存在";

TEST(ExportToFile, each_check_refuses_with_its_message_before_later_checks_run) {
  TemporaryFolder folder;
  // A folder with an export-like name, so that the name check, not the extension check, refuses
  // it.
  std::filesystem::create_directory(folder / "x.html");
  // A regular file used later as a parent folder, which the folder check must refuse.
  write_file(folder / "plain-file", "not a folder");
  struct Case {
    const char* name;
    std::string path;
    std::string bytes;
    std::string expected;
  };
  // The first case pairs an empty payload with a bad path to show that the size check runs first.
  const Case cases[] = {
      {"empty export to a bad path reports the size", "relative/../x", "", SIZE_REFUSED},
      {"empty export to a good path", folder / "empty.html", "", SIZE_REFUSED},
      {"two dots inside a file name", folder / "a..b.html", "x", PATH_REFUSED},
      {"two dots as a folder", folder / "sub/../a.html", "x", PATH_REFUSED},
      {"relative path", "out/report.html", "x", PATH_REFUSED},
      {"empty path", "", "x", PATH_REFUSED},
      {"existing folder named like an export", folder / "x.html", "x", NAME_REFUSED},
      {"the root", "/", "x", NAME_REFUSED},
      {"shorter extension", folder / "report.htm", "x", HTML_EXTENSION_REFUSED},
      {"longer extension", folder / "report.html5", "x", HTML_EXTENSION_REFUSED},
      {"a leading dot is no extension", folder / ".html", "x", HTML_EXTENSION_REFUSED},
      {"empty extension", folder / "report.", "x", HTML_EXTENSION_REFUSED},
      {"no extension", folder / "report", "x", HTML_EXTENSION_REFUSED},
      {"the other command's extension", folder / "report.docx", "x", HTML_EXTENSION_REFUSED},
      {"a non-ASCII letter of four bytes", folder / "report.h\xc3\xa9l", "x", HTML_EXTENSION_REFUSED},
      {"missing parent", folder / "missing/report.html", "x", MISSING_FOLDER},
      {"parent is a file", folder / "plain-file/report.html", "x", MISSING_FOLDER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The extension is passed without its dot.
    Result<void> exported = export_to_file(c.path, c.bytes, "html");
    // ASSERT stops at the first case that wrongly succeeds, so a later case cannot be checked
    // against a file written by it.
    ASSERT_FALSE(exported.ok());
    EXPECT_EQ(exported.error(), c.expected);
  }
  // No refusal may create the missing parent or the empty export, or write into the folder named
  // x.html.
  EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
  EXPECT_FALSE(std::filesystem::exists(folder / "empty.html"));
  EXPECT_TRUE(std::filesystem::is_empty(folder / "x.html"));
}

// Exactly MAX_EXPORT_BYTES is written in full; one byte more is refused with the size message and
// no file is created.
TEST(ExportToFile, the_size_limit_is_inclusive_and_counts_bytes) {
  TemporaryFolder folder;
  const std::string largest(MAX_EXPORT_BYTES, 'a');
  EXPECT_TRUE(export_to_file(folder / "largest.html", largest, "html").ok());
  EXPECT_EQ(std::filesystem::file_size(folder / "largest.html"), MAX_EXPORT_BYTES);

  Result<void> too_large = export_to_file(folder / "too-large.html", largest + "a", "html");
  EXPECT_EQ(too_large.error(), SIZE_REFUSED);
  EXPECT_FALSE(std::filesystem::exists(folder / "too-large.html"));
}

// The path is used as given: report.HTML passes the extension check, yet no lower-cased
// report.html appears.
TEST(ExportToFile, writes_to_the_path_as_given_and_replaces_an_existing_file) {
  TemporaryFolder folder;
  // Characters outside ASCII arrive as their UTF-8 bytes: no byte-order mark, line ends kept.
  const std::string page = "<p>导出 \xf0\x9f\x93\x84</p>\r\n";
  ASSERT_TRUE(export_html_file(folder / "report.HTML", page).ok());
  EXPECT_EQ(read_file(folder / "report.HTML"), page);
  EXPECT_FALSE(std::filesystem::exists(folder / "report.html"));

  write_file(folder / "Report.DOCX", "old");
  // The leading zero byte checks that DOCX bytes are written as binary, and the old "old" content
  // is replaced.
  ASSERT_TRUE(export_docx_file(folder / "Report.DOCX", {0, 255, 'P', 'K'}).ok());
  // The length 4 is needed because the literal begins with a NUL, which would otherwise end the
  // string.
  EXPECT_EQ(read_file(folder / "Report.DOCX"), std::string("\x00\xffPK", 4));
}

TEST(ExportToFile, a_refused_write_passes_the_save_message_on) {
  TemporaryFolder folder;
  // A name the save itself refuses passes the extension check, and the save's own message is
  // returned unchanged.
  Result<void> exported = export_docx_file(folder / "\xff.docx", {1});
  ASSERT_FALSE(exported.ok());
  EXPECT_EQ(exported.error(), "Invalid file name");

  // The DOCX export applies the same extension check with .docx in its message.
  Result<void> html_extension = export_docx_file(folder / "report.html", {1});
  EXPECT_EQ(html_extension.error(), "导出文件必须使用 .docx 扩展名");
}

}  // namespace
}  // namespace quillmere::documents
