/*
 * Refuses an extension that is invalid UTF-8, then lowers it with the Unicode mapping, and it must
 * then equal one listed extension exactly.
 */
#include "documents/markdown_files.hpp"

#include <algorithm>

#include "documents/unicode_text.hpp"

namespace quillmere::documents {

bool is_markdown_extension(std::string_view extension) {
  if (!is_valid_utf8(extension)) return false;
  const std::string lowered = to_lower_case(extension);
  return std::ranges::find(MARKDOWN_EXTENSIONS, lowered) != MARKDOWN_EXTENSIONS.end();
}

}  // namespace quillmere::documents
