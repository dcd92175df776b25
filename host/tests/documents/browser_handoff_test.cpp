/*
 * Tests handing links and HTML pages to the desktop's default handler. RecordingHandler stands in
 * for the handler. This lets open_external_url be checked on the exact URI it hands over, and
 * save_temp_html_and_open on the file it writes and later deletes. The temp-page tests write real
 * files into platform::temporary_folder() and remove them afterwards.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "document_test_files.hpp"
#include "documents/export_to_file.hpp"
#include "documents/open_external_url.hpp"
#include "documents/temp_html_page.hpp"
#include "platform/app_data_folder.hpp"

namespace quillmere::documents {
namespace {

using documents_test::read_file;

// Stands in for the desktop's default handler: keeps every URI it is given.
struct RecordingHandler {
  std::vector<std::string> uris;
  bool starts = true;
  // The closure points at this handler, so the handler must outlive every use of what launch
  // returns. starts is read at each call, so changing it afterwards still takes effect.
  DefaultHandlerLaunch launch() {
    return [this](const std::string& uri) {
      uris.push_back(uri);
      return starts;
    };
  }
};

const std::string NOT_A_URL = "链接地址无效。";
const std::string NOT_A_WEB_LINK = "仅支持在浏览器中打开 HTTP 或 HTTPS 链接。";

TEST(OpenExternalUrl, web_links_are_handed_over_in_their_serialised_form) {
  struct Case {
    const char* input;
    std::optional<std::string> handed_over;  // none: refused with `message`
    std::string message;
  };
  // Accepted links are expected in normalised form: scheme and host lowercased, default ports
  // dropped, dot segments resolved, backslashes read as slashes, spaces percent-encoded, outer
  // whitespace trimmed and a non-ASCII host in its ASCII form. Other schemes fail with
  // NOT_A_WEB_LINK. Text that does not parse as an absolute URL fails with NOT_A_URL.
  const Case cases[] = {
      {"HTTP://EXAMPLE.com:80/a/../b", "http://example.com/b", ""},
      {"HTTPS://Example.COM", "https://example.com/", ""},
      {"https://example.com:443/x?q=a b#frag", "https://example.com/x?q=a%20b#frag", ""},
      {"https://example.com:8443/", "https://example.com:8443/", ""},
      {"http:\\\\example.com\\a\\.\\b", "http://example.com/a/b", ""},
      {"https://bücher.example/", "https://xn--bcher-kva.example/", ""},
      {"  https://example.com/\t", "https://example.com/", ""},
      {"mailto:someone@example.com", std::nullopt, NOT_A_WEB_LINK},
      {"file:///etc/passwd", std::nullopt, NOT_A_WEB_LINK},
      {"javascript:alert(1)", std::nullopt, NOT_A_WEB_LINK},
      {"ftp://example.com/", std::nullopt, NOT_A_WEB_LINK},
      {"example.com", std::nullopt, NOT_A_URL},
      {"/relative/path", std::nullopt, NOT_A_URL},
      {"", std::nullopt, NOT_A_URL},
      {"http://", std::nullopt, NOT_A_URL},
      {"https://exa mple.com/", std::nullopt, NOT_A_URL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    RecordingHandler handler;
    Result<void> opened = open_external_url(c.input, handler.launch());
    if (c.handed_over) {
      EXPECT_TRUE(opened.ok()) << opened.error();
      EXPECT_EQ(handler.uris, std::vector<std::string>{*c.handed_over});
    } else {
      ASSERT_FALSE(opened.ok());
      EXPECT_EQ(opened.error(), c.message);
      // A refused link must never reach the handler.
      EXPECT_TRUE(handler.uris.empty());
    }
  }
}

TEST(OpenExternalUrl, a_handler_that_cannot_start_is_reported) {
  RecordingHandler handler;
  handler.starts = false;
  Result<void> opened = open_external_url("https://example.com/", handler.launch());
  // The link itself is valid, so this message can only come from the handler's false return.
  EXPECT_EQ(opened.error(), "无法调用系统默认浏览器。");
}

TEST(TempHtmlPage, names_carry_time_thread_and_process) {
  // The name joins the nanosecond time, the thread number inside "ThreadId(...)" and the process
  // id.
  EXPECT_EQ(browser_temp_name(1718000000123456789u, 7, 4242), "md_1718000000123456789_ThreadId(7)_4242.html");
  const std::uint64_t here = current_thread_number();
  // The number is stable within a thread and differs on another thread.
  EXPECT_EQ(current_thread_number(), here);
  std::uint64_t there = 0;
  std::thread([&] { there = current_thread_number(); }).join();
  EXPECT_NE(there, here);
}

TEST(TempHtmlPage, pages_up_to_the_export_limit_are_written_directly) {
  // Sizes 0, a short multi-byte page and exactly MAX_EXPORT_BYTES are all accepted; one byte more
  // is refused below.
  for (std::string page : {std::string(), std::string("<p>页</p>"), std::string(MAX_EXPORT_BYTES, 'x')}) {
    SCOPED_TRACE(page.size());
    Result<std::string> written = write_temp_html(page);
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(std::filesystem::path(written.value()).parent_path(), platform::temporary_folder());
    EXPECT_EQ(read_file(written.value()), page);
    std::filesystem::remove(written.value());
  }
  Result<std::string> too_large = write_temp_html(std::string(MAX_EXPORT_BYTES + 1, 'x'));
  EXPECT_EQ(too_large.error(), "Content too large");
  // A refused page leaves nothing of this process behind in the folder.
  const std::string suffix = "_" + std::to_string(getpid()) + ".html";
  for (const auto& entry : std::filesystem::directory_iterator(platform::temporary_folder())) {
    const std::string name = entry.path().filename().string();
    EXPECT_FALSE(name.starts_with("md_") && name.ends_with(suffix)) << name;
  }
}

TEST(TempHtmlPage, the_handed_over_page_exists_for_the_handler_and_is_gone_two_seconds_later) {
  std::string seen_content;
  std::string uri;
  const DefaultHandlerLaunch launch = [&](const std::string& handed_over) {
    uri = handed_over;
    const std::string prefix = "file://";
    // Reads the file during the handler call, which shows it is complete before it is handed over.
    if (handed_over.starts_with(prefix)) seen_content = read_file(handed_over.substr(prefix.size()));
    return true;
  };
  ASSERT_TRUE(save_temp_html_and_open("<h1>print me</h1>", launch).ok());
  EXPECT_EQ(seen_content, "<h1>print me</h1>");
  const std::string path = uri.substr(std::string("file://").size());
  EXPECT_TRUE(std::filesystem::path(path).filename().string().starts_with("md_"));
  EXPECT_TRUE(std::filesystem::exists(path));

  // Polls for up to 10 s, well past the two seconds in the test's name, so that a slow machine
  // does not fail the test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::filesystem::exists(path) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(TempHtmlPage, a_page_that_could_not_be_handed_over_is_deleted_at_once) {
  RecordingHandler handler;
  handler.starts = false;
  Result<void> opened = save_temp_html_and_open("<p>my document</p>", handler.launch());
  EXPECT_EQ(opened.error(), "Failed to open browser");
  ASSERT_EQ(handler.uris.size(), 1u);
  // The handler was called once, yet the file behind its URI is already gone when the call
  // returns.
  EXPECT_FALSE(std::filesystem::exists(handler.uris[0].substr(std::string("file://").size())));
}

TEST(TempHtmlPage, pages_are_readable_by_their_owner_only) {
  // A umask of 0 makes the resulting mode show exactly what write_temp_html sets. The old mask is
  // restored at once.
  const mode_t mask = umask(0);
  Result<std::string> written = write_temp_html("<p>my document</p>");
  umask(mask);
  ASSERT_TRUE(written.ok()) << written.error();
  struct stat info {};
  // Uses lstat, so a link in the file's place would show its own mode rather than its target's.
  ASSERT_EQ(lstat(written.value().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  std::filesystem::remove(written.value());
}

}  // namespace
}  // namespace quillmere::documents
