#pragma once
// What a blocked image becomes: a small grey box saying "Blocked Image", inlined as a data URL so
// that it needs no file and no network.

#include <array>
#include <cstddef>
#include <string_view>

namespace quillmere::render {

inline constexpr std::string_view BLOCKED_IMAGE_SVG =
    R"(<svg width="200" height="100" xmlns="http://www.w3.org/2000/svg">)"
    R"(<rect width="100%" height="100%" fill="#ddd"/>)"
    R"(<text x="50%" y="50%" font-family="Arial, sans-serif" font-size="14" fill="#999" text-anchor="middle" dy=".3em">Blocked Image</text>)"
    R"(</svg>)";

namespace detail {

constexpr std::size_t base64_length(std::size_t bytes) { return (bytes + 2) / 3 * 4; }

template <std::size_t N>
constexpr std::array<char, N> standard_base64(std::string_view bytes) {
  constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::array<char, N> out{};
  std::size_t o = 0;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
    if (left > 1) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (left > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
    out[o++] = ALPHABET[(group >> 18) & 63];
    out[o++] = ALPHABET[(group >> 12) & 63];
    out[o++] = left > 1 ? ALPHABET[(group >> 6) & 63] : '=';
    out[o++] = left > 2 ? ALPHABET[group & 63] : '=';
  }
  return out;
}

inline constexpr std::string_view PLACEHOLDER_HEAD = R"(<img src="data:image/svg+xml;base64,)";
// The tag's own closing quote follows the replacement and closes this alt value.
inline constexpr std::string_view PLACEHOLDER_TAIL = R"(" alt="Blocked unsafe image)";
inline constexpr auto PLACEHOLDER_BASE64 =
    standard_base64<base64_length(BLOCKED_IMAGE_SVG.size())>(BLOCKED_IMAGE_SVG);

constexpr auto build_placeholder() {
  std::array<char, PLACEHOLDER_HEAD.size() + PLACEHOLDER_BASE64.size() + PLACEHOLDER_TAIL.size()> out{};
  std::size_t o = 0;
  for (char c : PLACEHOLDER_HEAD) out[o++] = c;
  for (char c : PLACEHOLDER_BASE64) out[o++] = c;
  for (char c : PLACEHOLDER_TAIL) out[o++] = c;
  return out;
}

inline constexpr auto PLACEHOLDER_TEXT = build_placeholder();

}  // namespace detail

// Replaces `<img src="` and a blocked source; deliberately left without its closing quote.
inline constexpr std::string_view BLOCKED_IMAGE_PLACEHOLDER(detail::PLACEHOLDER_TEXT.data(),
                                                            detail::PLACEHOLDER_TEXT.size());

}  // namespace quillmere::render
