#pragma once
// Which paths the host opens as Markdown documents, and when two paths name the same file.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace quillmere::documents {

// Tested in this order as plain text prefixes of the lower-cased canonical path, so "/binx"
// counts as under "/bin" too.
inline constexpr std::array<std::string_view, 9> PROTECTED_DIR_PREFIXES = {
    "/bin", "/boot", "/dev", "/etc", "/lib", "/proc", "/sbin", "/sys", "/usr"};

// The canonical path (realpath) of an existing regular file with a Markdown extension outside the
// system folders, or the message saying why the path is refused. A relative path is taken from
// the current folder.
Result<std::string> validate_markdown_path(std::string_view path_text);

// Whether two paths name the same file: each is canonicalised when it can be (else taken as
// written) and the two are compared byte for byte, as Linux file systems tell letter case apart.
bool paths_equal(const std::string& a, const std::string& b);

// The first protected folder that the canonical path lies under, if any.
std::optional<std::string_view> protected_folder_of(std::string_view canonical_path);

}  // namespace quillmere::documents
