#pragma once
// Which files the host treats as Markdown documents, and how large they may be.

#include <array>
#include <cstdint>
#include <string_view>

namespace quillmere::documents {

inline constexpr std::array<std::string_view, 4> MARKDOWN_EXTENSIONS = {"md", "markdown", "mdown", "mkd"};

// The largest file that is read and the largest text that is saved: 50 MiB.
inline constexpr std::uint64_t MAX_MARKDOWN_BYTES = 52'428'800;

// Whether an extension (without its dot, UTF-8) is a Markdown one in any letter case; the case
// is folded with the full Unicode lower-case mapping, so the Kelvin sign in "MKD" counts as "k".
bool is_markdown_extension(std::string_view extension);

}  // namespace quillmere::documents
