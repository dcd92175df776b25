#include "documents/temp_html_page.hpp"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <system_error>
#include <thread>

#include "documents/export_to_file.hpp"
#include "documents/path_parts.hpp"
#include "platform/system_clock.hpp"
#include "platform/app_data_folder.hpp"
#include "platform/file_descriptor.hpp"
#include "platform/write_all.hpp"

namespace quillmere::documents {
namespace {

struct GFree {
  void operator()(gchar* text) const { g_free(text); }
};

// A file URI with every character that needs it percent-encoded, whatever the folder is called.
std::string file_uri(const std::string& path) {
  const std::unique_ptr<gchar, GFree> uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  return uri ? std::string(uri.get()) : std::string();
}

}  // namespace

std::string browser_temp_name(std::uint64_t nanoseconds, std::uint64_t thread_number, std::uint32_t process_id) {
  return "md_" + std::to_string(nanoseconds) + "_ThreadId(" + std::to_string(thread_number) + ")_" +
         std::to_string(process_id) + ".html";
}

std::uint64_t current_thread_number() {
  static std::atomic<std::uint64_t> next_number{1};
  thread_local const std::uint64_t number = next_number.fetch_add(1);
  return number;
}

Result<std::string> write_temp_html(std::string_view bytes) {
  if (bytes.size() > MAX_EXPORT_BYTES) return fail("Content too large");
  std::string path = join_path(platform::temporary_folder(),
                               browser_temp_name(platform::nanoseconds_since_1970(), current_thread_number(),
                                                 static_cast<std::uint32_t>(getpid())));
  // The page holds the user's document in a folder every user can list: a file of our own that only
  // we may read, never one that somebody else put there under the name, nor a link.
  platform::FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file.is_open()) return fail("Failed to create temp file");
  if (!platform::write_all(file.get(), bytes)) {
    file.close();
    ::unlink(path.c_str());
    return fail("Failed to create temp file");
  }
  return path;
}

void remove_temp_html_later(std::string path) {
  std::this_thread::sleep_for(TEMP_HTML_LIFETIME);
  ::unlink(path.c_str());
}

Result<void> save_temp_html_and_open(std::string_view html_content, const DefaultHandlerLaunch& launch) {
  Result<std::string> written = write_temp_html(html_content);
  if (!written) return written.failure();
  const std::string uri = file_uri(written.value());
  if (uri.empty() || !launch(uri)) {
    // Nobody will read it: it would only keep the document's text in the shared folder.
    ::unlink(written.value().c_str());
    return fail("Failed to open browser");
  }
  try {
    std::thread(remove_temp_html_later, written.value()).detach();
  } catch (const std::system_error&) {
    // The browser has been started and may not have read the page yet: it stays, like a page
    // whose deletion fails.
  }
  return {};
}

}  // namespace quillmere::documents
