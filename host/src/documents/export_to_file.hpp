#pragma once
// Writing an export that the page built (an HTML page or a Word file) to the path the user chose.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace quillmere::documents {

// The largest export, and the largest temporary page for the browser: 100 MiB.
inline constexpr std::uint64_t MAX_EXPORT_BYTES = 104'857'600;

// Checks the size (1 to MAX_EXPORT_BYTES), the path (absolute, no ".."), the file name and its
// extension (equal to `extension`, 4 ASCII letters in lower case, ignoring ASCII case) and the
// parent folder (existing), then writes the bytes through safe_save to the path exactly as given.
// Nothing is written and no folder is created when a check fails.
Result<void> export_to_file(const std::string& path, std::string_view bytes, std::string_view extension);

// The text's UTF-8 bytes exactly as received.
Result<void> export_html_file(std::string file_path, std::string html_content);
Result<void> export_docx_file(std::string file_path, std::vector<std::uint8_t> docx_bytes);

}  // namespace quillmere::documents
