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

template <class T>
CommandResult failure_of(const Result<T>& result) {
  return result.failure();
}

}  // namespace quillmere::shell
