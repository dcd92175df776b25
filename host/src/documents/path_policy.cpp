/*
 * Decides which paths may be opened as Markdown documents. validate_markdown_path refuses any ".."
 * in the text, makes the path absolute from the current folder and canonicalises it. It then
 * checks, in that order, the extension, the protected system folders and that a regular file
 * exists, and returns the canonical path. protected_folder_of is also public, and paths_equal
 * compares canonical forms when they can be had.
 */
#include "documents/path_policy.hpp"

#include "documents/markdown_files.hpp"
#include "documents/path_parts.hpp"
#include "documents/unicode_text.hpp"
#include "platform/canonical_path.hpp"
#include "platform/current_directory.hpp"
#include "platform/file_status.hpp"
#include "util/utf8_text.hpp"

namespace quillmere::documents {
namespace {

Result<std::string> absolute_form(std::string_view path_text) {
  if (path_text.starts_with('/')) return std::string(path_text);
  Result<std::string> folder = platform::current_directory();
  if (!folder) return fail("Failed to get current directory: " + folder.error());
  return join_path(folder.value(), path_text);
}

// The extension is judged on the canonical path, so a link a.md pointing at b.txt is a "txt".
std::optional<Failure> extension_refusal(const std::string& canonical) {
  const std::optional<std::string_view> extension = file_extension(canonical);
  if (!extension) return fail("File must have a valid markdown extension (.md, .markdown, .mdown, .mkd)");
  // file_extension works on raw bytes, so an extension that is invalid UTF-8 gets its own message
  // here, before the Markdown test would refuse it anyway.
  if (!is_valid_utf8(*extension)) return fail("Invalid file extension encoding");
  if (!is_markdown_extension(*extension)) {
    return fail("Invalid file extension: " + std::string(*extension) + ". Only markdown files are allowed.");
  }
  return std::nullopt;
}

}  // namespace

Result<std::string> validate_markdown_path(std::string_view path_text) {
  // Refused on the text as received, before anything resolves it.
  if (path_text.find("..") != std::string_view::npos) {
    return fail("Path traversal detected: '..' not allowed in file paths");
  }
  Result<std::string> absolute = absolute_form(path_text);
  if (!absolute) return absolute.failure();
  // Every later check sees only this resolved form, so a link that points into a protected folder
  // is judged by where it points, not by its own name.
  Result<std::string> canonical = platform::canonical_path(absolute.value());
  if (!canonical) return fail("Invalid file path: " + canonical.error());

  if (std::optional<Failure> refusal = extension_refusal(canonical.value())) return *refusal;
  if (std::optional<std::string_view> folder = protected_folder_of(canonical.value())) {
    return fail("Access denied: Cannot read files from system directory " + std::string(*folder));
  }
  Result<platform::FileStatus> status = platform::file_status(canonical.value());
  if (!status) return fail("File does not exist: " + utf8::to_readable_text(canonical.value()));
  if (!status.value().is_regular_file) return fail("Path is not a file: " + utf8::to_readable_text(canonical.value()));
  return canonical;
}

bool paths_equal(const std::string& a, const std::string& b) {
  Result<std::string> canonical_a = platform::canonical_path(a);
  Result<std::string> canonical_b = platform::canonical_path(b);
  // A path that cannot be canonicalised is compared as written, so two spellings of such a path
  // are equal only when their bytes are identical.
  return (canonical_a ? canonical_a.value() : a) == (canonical_b ? canonical_b.value() : b);
}

std::optional<std::string_view> protected_folder_of(std::string_view canonical_path) {
  // Lowering the text means "/ETC/x" is refused as lying under "/etc", even though Linux treats it
  // as a different folder.
  const std::string lowered = to_lower_case(utf8::to_readable_text(canonical_path));
  for (std::string_view prefix : PROTECTED_DIR_PREFIXES) {
    if (lowered.starts_with(prefix)) return prefix;
  }
  return std::nullopt;
}

}  // namespace quillmere::documents
