/*
 * Writes text as JSON strings and string arrays; append_string does the escaping and the other two
 * build on it.
 */
#include "util/json_writer.hpp"

#include "util/utf8_text.hpp"

namespace quillmere::json {
namespace {

void append_escape(std::string& out, unsigned char byte) {
  static constexpr char hex[] = "0123456789abcdef";
  switch (byte) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    case '\b': out += "\\b"; break;
    case '\f': out += "\\f"; break;
    default:
      out += "\\u00";
      out.push_back(hex[byte >> 4]);
      out.push_back(hex[byte & 0xF]);
  }
}

}  // namespace

void append_string(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size() + 2);
  out.push_back('"');
  // Bytes that need nothing are copied in runs; a reply may be a whole rendered document.
  std::size_t kept = 0;
  // kept marks the first byte not yet copied; plain bytes and valid multibyte sequences only
  // advance at and stay in the pending run.
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x80) {
      const utf8::Sequence sequence = utf8::sequence_at(text, at);
      if (!sequence.is_valid) {
        // Flushes the run before the ill-formed sequence, then skips all of its bytes, writing one
        // U+FFFD in their place.
        out.append(text.substr(kept, at - kept)).append(utf8::REPLACEMENT_CHARACTER);
        kept = at + sequence.length;
      }
      at += sequence.length;
    } else if (byte < 0x20 || byte == '"' || byte == '\\') {
      out.append(text.substr(kept, at - kept));
      append_escape(out, byte);
      kept = ++at;
    } else {
      ++at;
    }
  }
  out.append(text.substr(kept));
  out.push_back('"');
}

std::string string_value(std::string_view text) {
  std::string out;
  append_string(out, text);
  return out;
}

std::string string_list(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (size_t i = 0; i < texts.size(); ++i) {
    // A comma goes before every item but the first, so {"a","b"} gives ["a","b"].
    if (i) out.push_back(',');
    append_string(out, texts[i]);
  }
  out.push_back(']');
  return out;
}

}  // namespace quillmere::json
