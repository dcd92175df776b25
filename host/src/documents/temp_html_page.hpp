#pragma once
// Handing a whole HTML page to the browser through a short-lived file in the temporary folder.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "documents/default_handler.hpp"
#include "util/result.hpp"

namespace quillmere::documents {

// How long a handed-over page stays: long enough for the browser to read it.
inline constexpr std::chrono::seconds TEMP_HTML_LIFETIME{2};

// "md_{nanoseconds since 1970}_ThreadId({thread number})_{process id}.html"
std::string browser_temp_name(std::uint64_t nanoseconds, std::uint64_t thread_number, std::uint32_t process_id);

// A number for the calling thread, given on its first call and kept for its life; distinct
// threads of the process have distinct numbers.
std::uint64_t current_thread_number();

// Writes bytes (up to MAX_EXPORT_BYTES, also none) to a new file in the temporary folder, named
// by browser_temp_name for now, this thread and this process, readable by the owner only; an
// existing entry of that name is never written through. Gives its path.
Result<std::string> write_temp_html(std::string_view bytes);

// Sleeps TEMP_HTML_LIFETIME, then deletes the file; any failure is ignored. A detached thread's body.
void remove_temp_html_later(std::string path);

// write_temp_html, hands the file's URI to launch and leaves the deletion to a detached thread;
// a page whose hand-off fails is deleted at once. Runs on a worker thread, never waits.
Result<void> save_temp_html_and_open(std::string_view html_content, const DefaultHandlerLaunch& launch);

}  // namespace quillmere::documents
