#pragma once
// What every command returns: its success value, or one message text.

#include <simdjson.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/command_call.hpp"
#include "util/json_writer.hpp"
#include "util/result.hpp"

namespace quillmere::shell {

// A JSON text, a string value as its own UTF-8, or a JSON object's text with string members
// beside it as their own UTF-8: the page takes those texts without a JSON parse.
struct ReplyValue {
  std::string body;
  bool is_text = false;
  std::vector<framework::TextMember> members = {};
};

using CommandResult = Result<ReplyValue>;

inline CommandResult reply_json(std::string json_text) { return ReplyValue{std::move(json_text)}; }
// A text that is not valid UTF-8 goes as JSON, whose writer mends each ill-formed sequence.
inline CommandResult reply_text(std::string text) {
  if (!simdjson::validate_utf8(text.data(), text.size())) return reply_json(json::string_value(text));
  return ReplyValue{std::move(text), true};
}
inline CommandResult reply_null() { return reply_json("null"); }
inline CommandResult reply_optional_text(const std::optional<std::string>& text) {
  return text ? reply_text(*text) : reply_null();
}
inline CommandResult reply_text_list(const std::vector<std::string>& texts) { return reply_json(json::string_list(texts)); }

// {"raw":...,"html":...}: exactly these members, in this order. Texts that are not valid UTF-8
// go in the JSON text, whose writer mends each ill-formed sequence.
inline CommandResult reply_markdown_document(std::string raw, std::string html) {
  if (simdjson::validate_utf8(raw.data(), raw.size()) && simdjson::validate_utf8(html.data(), html.size()))
    return ReplyValue{"{}", false, {{"raw", std::move(raw)}, {"html", std::move(html)}}};
  std::string json = "{\"raw\":";
  json::append_string(json, raw);
  json += ",\"html\":";
  json::append_string(json, html);
  json += "}";
  return reply_json(std::move(json));
}

// null for a done operation, else its message.
inline CommandResult reply_null_unless_failed(const Result<void>& done) {
  if (!done) return done.failure();
  return reply_null();
}

// The text as a JSON string, else the operation's message.
inline CommandResult reply_text_unless_failed(Result<std::string> text) {
  if (!text) return text.failure();
  return reply_text(std::move(text).value());
}

}  // namespace quillmere::shell
