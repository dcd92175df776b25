#pragma once
// What every command returns: the JSON text of its success value, or one message text.

#include <optional>
#include <string>
#include <vector>

#include "util/json_writer.hpp"
#include "util/result.hpp"

namespace quillmere::shell {

using CommandResult = Result<std::string>;

inline CommandResult reply_text(std::string_view text) { return json::string_value(text); }
inline CommandResult reply_null() { return std::string("null"); }
inline CommandResult reply_optional_text(const std::optional<std::string>& text) {
  return text ? json::string_value(*text) : std::string("null");
}
inline CommandResult reply_text_list(const std::vector<std::string>& texts) { return json::string_list(texts); }

// {"raw":...,"html":...}: exactly these members, in this order.
inline CommandResult reply_markdown_document(std::string_view raw, std::string_view html) {
  std::string json = "{\"raw\":";
  json::append_string(json, raw);
  json += ",\"html\":";
  json::append_string(json, html);
  json += "}";
  return json;
}

// null for a done operation, else its message.
inline CommandResult reply_null_unless_failed(const Result<void>& done) {
  if (!done) return done.failure();
  return reply_null();
}

// The text as a JSON string, else the operation's message.
inline CommandResult reply_text_unless_failed(const Result<std::string>& text) {
  if (!text) return text.failure();
  return reply_text(text.value());
}

}  // namespace quillmere::shell
