/*
 * Converts between absolute local paths and file URLs. Encoding writes each byte as it is or as a
 * percent escape. Decoding parses with url::parse, accepts only the file scheme with an empty
 * host, and decodes the escapes in the path.
 */
#include "util/file_url.hpp"

#include "util/url.hpp"

namespace quillmere {
namespace {

bool must_be_encoded(unsigned char byte) {
  if (byte < 0x20 || byte >= 0x7F) return true;
  return std::string_view(" \"#<>?^`{}%\\|").find(static_cast<char>(byte)) != std::string_view::npos;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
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
    url += '%';
    // High nibble, then low: byte 0xC3 becomes "%C3".
    url += HEX_DIGITS[byte >> 4];
    url += HEX_DIGITS[byte & 0xF];
  }
  return url;
}

std::optional<std::string> local_path_of_file_url(std::string_view text) {
  const auto url = url::parse(text);
  if (!url || url->scheme() != "file" || !url->host().empty()) return std::nullopt;
  // The serialisation after the host is the path, followed by any query and fragment, which are
  // cut off next.
  std::string_view path = std::string_view(url->href()).substr(url->host_end);
  path = path.substr(0, path.find_first_of("?#"));
  std::string decoded;
  for (std::size_t i = 0; i < path.size(); ++i) {
    // A "%" without two hex digits after it is copied as a plain byte, so "%zz" stays as written.
    const int high = path[i] == '%' && i + 2 < path.size() ? hex_value(path[i + 1]) : -1;
    const int low = high >= 0 ? hex_value(path[i + 2]) : -1;
    if (low < 0) {
      decoded += path[i];
      continue;
    }
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return decoded;
}

}  // namespace quillmere
