#pragma once
// Files compiled into the executable, Brotli-compressed, looked up by their served path.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillmere::framework {

struct EmbeddedFile {
  std::string_view path;        // served path, beginning with "/"
  std::string_view compressed;  // one complete Brotli stream
  std::size_t size;             // bytes after decompression
  // For an HTML file: the CSP hash sources of the scripts that belong to it.
  std::span<const std::string_view> script_hashes;
};

struct EmbeddedFileTable {
  std::span<const EmbeddedFile> files;  // sorted by path

  const EmbeddedFile* find(std::string_view path) const;
};

std::optional<std::string> decompress(const EmbeddedFile& file);

}  // namespace quillmere::framework
