/*
 * Escapes text for HTML output in two ways. A compile-time table marks the four bytes that text
 * and attribute values replace with references. Another marks the bytes that link destinations
 * percent-encode, while & and ' in them become references.
 */
#include "render/markdown/html_escape.hpp"

#include <array>

namespace quillmere::markdown {

namespace {

constexpr auto text_needs_escape = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : std::string_view("&<>\"")) table[c] = true;
  return table;
}();

constexpr auto href_needs_percent = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c <= ' '; ++c) table[static_cast<std::size_t>(c)] = true;
  for (int c = 0x7F; c < 256; ++c) table[static_cast<std::size_t>(c)] = true;
  for (unsigned char c : std::string_view("\"<>[\\]`{|}")) table[c] = true;
  return table;
}();

}  // namespace

void append_escaped_text(std::string& out, std::string_view text) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!text_needs_escape[static_cast<unsigned char>(c)]) continue;
    // Unchanged runs are copied in one append: for "a<b" it writes "a", then "&lt;", then "b"
    // after the loop.
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += "&quot;"; break;
    }
  }
  out.append(text.data() + run, text.size() - run);
}

void append_escaped_href(std::string& out, std::string_view href) {
  static constexpr char hex[] = "0123456789ABCDEF";
  for (char c : href) {
    const auto byte = static_cast<unsigned char>(c);
    // Each byte is encoded alone, so UTF-8 "é" (C3 A9) becomes %C3%A9; '%' is not in the table, so
    // existing escapes pass through unchanged.
    if (href_needs_percent[byte]) {
      out += '%';
      out += hex[byte >> 4];
      out += hex[byte & 0xF];
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '\'') {
      out += "&#x27;";
    } else {
      out += c;
    }
  }
}

}  // namespace quillmere::markdown
