/*
 * Builds a file URL by copying each path byte that a URL path may hold and percent-encoding every
 * other byte.
 */
#include "render/file_url.hpp"

namespace quillmere::render {
namespace {

bool must_be_encoded(unsigned char byte) {
  if (byte < 0x20 || byte >= 0x7F) return true;
  return std::string_view(" \"#<>?^`{}%\\|").find(static_cast<char>(byte)) != std::string_view::npos;
}

}  // namespace

std::string file_url_of_path(std::string_view absolute_path) {
  constexpr char HEX_DIGITS[] = "0123456789ABCDEF";
  std::string url = "file://";
  url.reserve(url.size() + absolute_path.size());
  for (char c : absolute_path) {
    const auto byte = static_cast<unsigned char>(c);
    if (!must_be_encoded(byte)) {
      url += c;
      continue;
    }
    // Uppercase hex of each half of the byte: 0xE4 becomes "%E4", and a space "%20".
    url += '%';
    url += HEX_DIGITS[byte >> 4];
    url += HEX_DIGITS[byte & 0xF];
  }
  return url;
}

}  // namespace quillmere::render
