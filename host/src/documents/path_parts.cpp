/*
 * Splits path text into folder, last component and extension using only the last slash and the
 * last dot, after trimming trailing slashes so "/notes/" behaves like "/notes". Every result is a
 * view into the caller's text and is valid only while that text lives.
 */
#include "documents/path_parts.hpp"

namespace quillmere::documents {
namespace {

std::string_view without_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

bool has_components(std::string_view trimmed) { return !trimmed.empty() && trimmed != "/"; }

}  // namespace

std::optional<std::string_view> parent_path(std::string_view path) {
  const std::string_view trimmed = without_trailing_slashes(path);
  if (!has_components(trimmed)) return std::nullopt;
  const std::size_t slash = trimmed.rfind('/');
  if (slash == std::string_view::npos) return std::string_view();
  // A single leading slash means the parent of "/a" is the root "/" itself.
  if (slash == 0) return trimmed.substr(0, 1);
  // Trims again, so "/notes//a.md" gives "/notes" and not "/notes/".
  return without_trailing_slashes(trimmed.substr(0, slash));
}

std::optional<std::string_view> file_name(std::string_view path) {
  const std::string_view trimmed = without_trailing_slashes(path);
  if (!has_components(trimmed)) return std::nullopt;
  const std::size_t slash = trimmed.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
  if (name == "." || name == "..") return std::nullopt;
  return name;
}

std::optional<std::string_view> file_extension(std::string_view path) {
  const std::optional<std::string_view> name = file_name(path);
  if (!name) return std::nullopt;
  const std::size_t dot = name->rfind('.');
  // A leading dot marks a hidden file, not an extension.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name->substr(dot + 1);
}

std::string join_path(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  // No slash is added after an empty folder or after one already ending in "/", so join_path("/",
  // "a") gives "/a".
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

}  // namespace quillmere::documents
