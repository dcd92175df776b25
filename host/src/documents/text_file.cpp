#include "documents/text_file.hpp"

#include <algorithm>
#include <charconv>

#include "documents/markdown_files.hpp"
#include "documents/unicode_text.hpp"
#include "platform/file_status.hpp"
#include "platform/read_regular_file.hpp"

namespace quillmere::documents {
namespace {

// Megabytes with one decimal, rounded to nearest; to_chars, as printf would follow the locale's
// decimal comma once GTK has set the locale.
std::string megabytes_text(std::uint64_t bytes) {
  char text[32];
  const double megabytes = static_cast<double>(bytes) / (1024.0 * 1024.0);
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, megabytes, std::chars_format::fixed, 1);
  return std::string(text, end.ptr);
}

std::string too_large_message(std::uint64_t size) {
  return "File too large: " + megabytes_text(size) + " MB (maximum allowed: " + megabytes_text(MAX_MARKDOWN_BYTES) +
         " MB)";
}

}  // namespace

Result<std::string> read_text_file(const std::string& path) {
  // Opened once, through no link, and every question is asked of that descriptor: the name may be
  // pointed at another file at any moment after the path was checked.
  Result<platform::FileDescriptor> file = platform::open_for_reading(path);
  if (!file) return fail("Cannot read file metadata: " + file.error());
  Result<platform::FileStatus> status = platform::file_status(file.value().get());
  if (!status) return fail("Cannot read file metadata: " + status.error());
  if (status.value().size > MAX_MARKDOWN_BYTES) return fail(too_large_message(status.value().size));

  Result<std::string> bytes = platform::read_regular_file(file.value().get(), MAX_MARKDOWN_BYTES);
  if (!bytes) return fail("Failed to read file: " + bytes.error());
  // More than the size said: the file grew while read, or reports no size at all.
  if (bytes.value().size() > MAX_MARKDOWN_BYTES) {
    Result<platform::FileStatus> now = platform::file_status(file.value().get());
    return fail(too_large_message(std::max<std::uint64_t>(bytes.value().size(), now ? now.value().size : 0)));
  }
  if (!is_valid_utf8(bytes.value())) return fail("Failed to read file: stream did not contain valid UTF-8");
  return bytes;
}

}  // namespace quillmere::documents
