#pragma once
// The parts of a path text: its folder, its last component and that component's extension.
// Pure text work; nothing here touches the file system.

#include <optional>
#include <string>
#include <string_view>

namespace quillmere::documents {

// The path without its last component: "/notes" for "/notes/a.md", "/" for "/a.md", "" (the
// current folder) for "a.md"; none for "/" and for the empty text. Trailing slashes are ignored.
std::optional<std::string_view> parent_path(std::string_view path);

// The last component; none for "/", the empty text, "." and "..".
std::optional<std::string_view> file_name(std::string_view path);

// The text after the last "." of the last component: "md" for "a.md", "" for "a.", none for
// "a", ".md" and "..".
std::optional<std::string_view> file_extension(std::string_view path);

// folder + "/" + name, without doubling a slash; the name alone for the current folder ("").
std::string join_path(std::string_view folder, std::string_view name);

}  // namespace quillmere::documents
