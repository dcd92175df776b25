/*
 * Finds an embedded file by binary search over the path-sorted table and expands its Brotli stream
 * into a string of the size recorded for it.
 */
#include "framework/embedded_files.hpp"

#include <brotli/decode.h>

#include <algorithm>

namespace quillmere::framework {

const EmbeddedFile* EmbeddedFileTable::find(std::string_view path) const {
  // lower_bound relies on the table being sorted by path and returns the first entry not less than
  // the path, so an exact match still has to be checked below.
  auto found = std::lower_bound(files.begin(), files.end(), path,
                                [](const EmbeddedFile& file, std::string_view key) { return file.path < key; });
  if (found == files.end() || found->path != path) return nullptr;
  return &*found;
}

std::optional<std::string> decompress(const EmbeddedFile& file) {
  std::string bytes(file.size, '\0');
  size_t decoded_size = bytes.size();
  auto status = BrotliDecoderDecompress(file.compressed.size(),
                                        reinterpret_cast<const uint8_t*>(file.compressed.data()), &decoded_size,
                                        reinterpret_cast<uint8_t*>(bytes.data()));
  // Anything but a complete stream that fills exactly file.size bytes yields nullopt.
  if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != file.size) return std::nullopt;
  return bytes;
}

}  // namespace quillmere::framework
