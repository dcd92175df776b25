#include "render/image_sources.hpp"

#include <optional>
#include <vector>

#include "platform/canonical_path.hpp"
#include "platform/file_status.hpp"
#include "render/diagnostic_line.hpp"
#include "util/file_url.hpp"
#include "render/image_placeholder.hpp"
#include "render/limited_regex.hpp"
#include "util/ascii_case.hpp"
#include "util/trusted_image_hosts.hpp"
#include "util/url.hpp"

namespace quillmere::render {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_on_trusted_host(std::string_view src) {
  const auto url = url::parse(src);
  if (!url || url->host().empty()) return false;
  for (std::string_view trusted : TRUSTED_IMAGE_HOSTS)
    if (equals_ignoring_ascii_case(url->host(), trusted)) return true;
  return false;
}

std::optional<std::string> blocked_as_untrusted(std::string_view src) {
  write_diagnostic_line("Warning: Image URL from untrusted domain: " + std::string(src));
  write_diagnostic_line("Blocked unsafe image URL: " + std::string(src));
  return std::string(BLOCKED_IMAGE_PLACEHOLDER);
}

std::optional<std::string> blocked_as_outside_folder(std::string_view src) {
  write_diagnostic_line("Blocked path traversal attempt in image: " + std::string(src));
  return std::string(BLOCKED_IMAGE_PLACEHOLDER);
}

// The web view reads an image to its end: a device such as /dev/zero, or a pipe, would keep its
// network process busy for as long as the program runs. A missing file stays, as a missing
// local path does, and fails to load.
std::optional<std::string> blocked_as_no_regular_file(std::string_view src) {
  write_diagnostic_line("Blocked image that is not a regular file: " + std::string(src));
  return std::string(BLOCKED_IMAGE_PLACEHOLDER);
}

std::optional<std::string> vetted_file_url(std::string_view src) {
  const auto path = local_path_of_file_url(src);
  if (!path) return std::nullopt;
  const auto status = platform::file_status(*path);
  if (status && !status.value().is_regular_file) return blocked_as_no_regular_file(src);
  return std::nullopt;
}

// The folder joined with src component by component, both separators counting: a src with a root
// starts again at the root, "." is dropped and ".." removes a name but never the root, so the
// result is a plain path for the file system to resolve links in. The folder itself is canonical
// and is split on "/" only, since "\" is an ordinary character in its names.
std::string join_image_source(std::string_view folder, std::string_view src) {
  std::vector<std::string_view> components;
  const bool from_root = !src.empty() && is_separator(src.front());
  const bool absolute = from_root || (!folder.empty() && folder.front() == '/');
  auto add_components = [&components](std::string_view text, auto is_split) {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
      if (i < text.size() && !is_split(text[i])) continue;
      const std::string_view name = text.substr(start, i - start);
      start = i + 1;
      if (name.empty() || name == ".") continue;
      if (name != "..") components.push_back(name);
      else if (!components.empty()) components.pop_back();
    }
  };
  if (!from_root) add_components(folder, [](char c) { return c == '/'; });
  add_components(src, is_separator);
  std::string joined = absolute ? "/" : "";
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) joined += '/';
    joined += components[i];
  }
  return joined.empty() ? "." : joined;
}

// Both paths canonical: inside when the folder's components begin the path's.
bool lies_inside(std::string_view path, std::string_view folder) {
  if (folder == "/") return true;
  return path == folder || (path.size() > folder.size() && path.substr(0, folder.size()) == folder &&
                            path[folder.size()] == '/');
}

std::optional<std::string> vetted_local_image(std::string_view src, std::string_view folder) {
  // A network share is never looked up: touching it could reach out to another machine.
  if (src.size() >= 2 && is_separator(src[0]) && is_separator(src[1])) return blocked_as_outside_folder(src);
  const std::string joined = join_image_source(folder, src);
  const auto canonical = platform::canonical_path(joined);
  if (canonical) {
    const auto canonical_folder = platform::canonical_path(std::string(folder));
    if (canonical_folder && !lies_inside(canonical.value(), canonical_folder.value()))
      return blocked_as_outside_folder(src);
  }
  const auto status = platform::file_status(joined);
  if (!status) return std::nullopt;
  if (!status.value().is_regular_file) return blocked_as_no_regular_file(src);
  // The path that was checked is the one the URL names.
  return "<img src=\"" + file_url_of_path(canonical ? canonical.value() : joined);
}

// The first count characters of UTF-8 text (all of it when shorter).
std::string_view leading_characters(std::string_view text, std::size_t count) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool starts_character = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    if (starts_character && characters++ == count) return text.substr(0, i);
  }
  return text;
}

// What replaces `<img src="` and src, or nothing when the match stays as it is.
std::optional<std::string> vetted_image(std::string_view src, std::string_view folder) {
  if (starts_with_ignoring_ascii_case(src, "http://") || starts_with_ignoring_ascii_case(src, "https://")) {
    if (is_on_trusted_host(src)) return std::nullopt;
    return blocked_as_untrusted(src);
  }
  if (starts_with_ignoring_ascii_case(src, "data:")) return std::nullopt;
  if (starts_with_ignoring_ascii_case(src, "file://")) return vetted_file_url(src);
  return vetted_local_image(src, folder);
}

}  // namespace

static_assert(IMAGE_SRC_PATTERN.starts_with(IMAGE_TAG_START));

const Result<std::shared_ptr<const RE2>>& image_src_pattern() {
  static const Result<std::shared_ptr<const RE2>> pattern = build_limited_regex(IMAGE_SRC_PATTERN);
  return pattern;
}

std::string rewrite_image_sources(const RE2& pattern, std::string_view html, std::string_view folder) {
  const re2::StringPiece input(html.data(), html.size());
  re2::StringPiece match;
  std::string out;
  out.reserve(html.size());
  std::size_t position = 0;
  // Asking for the whole match only keeps RE2 on its linear automaton; the source follows the
  // fixed tag start.
  while (pattern.Match(input, position, html.size(), RE2::UNANCHORED, &match, 1)) {
    const auto match_begin = static_cast<std::size_t>(match.data() - html.data());
    out.append(html.substr(position, match_begin - position));
    const std::string_view src = leading_characters(
        std::string_view(match.data(), match.size()).substr(IMAGE_TAG_START.size()), MAX_IMAGE_SRC_CHARACTERS);
    const auto replacement = vetted_image(src, folder);
    if (replacement) {
      out += *replacement;
    } else {
      out += IMAGE_TAG_START;
      out += src;
    }
    position = static_cast<std::size_t>(src.data() - html.data()) + src.size();
  }
  out.append(html.substr(position));
  return out;
}

}  // namespace quillmere::render
