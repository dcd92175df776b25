#include "documents/export_to_file.hpp"

#include <filesystem>
#include <optional>

#include "documents/path_parts.hpp"
#include "documents/safe_save.hpp"
#include "util/ascii_case.hpp"

namespace quillmere::documents {
namespace {

bool is_folder(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::is_directory(path, ignored);
}

// Byte by byte, folding ASCII letters only: "HTML" passes, a name with any other letter does not.
bool has_extension(std::string_view path, std::string_view extension) {
  const std::optional<std::string_view> found = file_extension(path);
  return found && equals_ignoring_ascii_case(*found, extension);
}

}  // namespace

Result<void> export_to_file(const std::string& path, std::string_view bytes, std::string_view extension) {
  // The size comes first, so an empty export to a bad path reports the size.
  if (bytes.empty() || bytes.size() > MAX_EXPORT_BYTES) return fail("导出内容为空或过大");
  if (path.find("..") != std::string::npos || !path.starts_with('/')) return fail("导出路径无效");
  if (is_folder(path) || !file_name(path)) return fail("导出文件名无效");
  if (!has_extension(path, extension)) return fail("导出文件必须使用 ." + std::string(extension) + " 扩展名");
  const std::optional<std::string_view> parent = parent_path(path);
  if (!parent || parent->empty()) return fail("导出目录无效");
  if (!is_folder(std::string(*parent))) return fail("导出目录不存在");
  Result<platform::FileStatus> saved = safe_save(path, bytes);
  if (!saved) return saved.failure();
  return {};
}

Result<void> export_html_file(std::string file_path, std::string html_content) {
  return export_to_file(file_path, html_content, "html");
}

Result<void> export_docx_file(std::string file_path, std::vector<std::uint8_t> docx_bytes) {
  const std::string_view bytes(reinterpret_cast<const char*>(docx_bytes.data()), docx_bytes.size());
  return export_to_file(file_path, bytes, "docx");
}

}  // namespace quillmere::documents
