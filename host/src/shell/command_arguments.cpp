#include "shell/command_arguments.hpp"

#include "util/json_writer.hpp"

namespace quillmere::shell {
namespace {

using simdjson::ondemand::json_type;
using simdjson::ondemand::number_type;

// Values are quoted in messages up to this many characters: the page shows the message, and a
// refused argument may be a whole document.
constexpr std::size_t QUOTED_CHARACTERS = 80;

// The value's JSON text without the white space the reader keeps after it.
std::string_view trimmed_token(simdjson::ondemand::value& value) {
  std::string_view token = value.raw_json_token();
  while (!token.empty() && (token.back() == ' ' || token.back() == '\n' || token.back() == '\r' || token.back() == '\t'))
    token.remove_suffix(1);
  return token;
}

// The text's first `count` characters, or all of it; counting the bytes that begin a character
// counts characters in UTF-8.
std::string_view first_of(std::string_view text, std::size_t count) {
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
    if (characters++ == count) return text.substr(0, at);
  }
  return text;
}

// At most the first QUOTED_CHARACTERS characters, then "…" when there were more; the payload
// has been checked as UTF-8.
std::string first_characters(std::string_view text) {
  const std::string_view start = first_of(text, QUOTED_CHARACTERS);
  return start.size() < text.size() ? std::string(start) + "…" : std::string(text);
}

std::string in_backquotes(simdjson::ondemand::value& value) { return "`" + first_characters(trimmed_token(value)) + "`"; }

std::string in_quotation_marks(std::string_view token) { return "\"" + first_characters(token) + "\""; }

std::string in_quotation_marks(simdjson::ondemand::value& value) {
  std::string_view token = trimmed_token(value);
  token.remove_prefix(1);
  token.remove_suffix(1);
  return in_quotation_marks(token);
}

// The start of the text as the page's JSON.stringify writes it inside the quotation marks; one
// character more than first_characters keeps is enough, as an escape only ever lengthens it.
std::string as_json_token_start(std::string_view text) {
  const std::string token = json::string_value(first_of(text, QUOTED_CHARACTERS + 1));
  return token.substr(1, token.size() - 2);
}

// What was found, in the words of a JSON reader: "null", "boolean `true`", "integer `5`", ...
std::string found_description(simdjson::ondemand::value& value) {
  json_type type;
  if (value.type().get(type)) return "invalid JSON";
  switch (type) {
    case json_type::null: return "null";
    case json_type::boolean: return "boolean " + in_backquotes(value);
    case json_type::string: return "string " + in_quotation_marks(value);
    case json_type::array: return "sequence";
    case json_type::object: return "map";
    case json_type::number: {
      number_type kind;
      if (!value.get_number_type().get(kind) && kind == number_type::floating_point_number)
        return "floating point " + in_backquotes(value);
      return "integer " + in_backquotes(value);
    }
    default: return "unknown value";
  }
}

}  // namespace

CommandArguments::CommandArguments(std::string_view command, const framework::CommandPayload& payload)
    : command_(command), is_bytes_(payload.kind == framework::CommandPayload::Kind::bytes), texts_(payload.texts) {
  if (is_bytes_) return;
  simdjson::error_code error;
  // The framework leaves room after the text for the parser's read-ahead; without it, copy.
  if (payload.data.capacity() >= payload.data.size() + simdjson::SIMDJSON_PADDING) {
    error = parser_.iterate(payload.data.data(), payload.data.size(), payload.data.capacity()).get(document_);
  } else {
    copy_ = simdjson::padded_string(payload.data);
    error = parser_.iterate(copy_).get(document_);
  }
  json_type type;
  if (!error) error = document_.type().get(type);
  if (error) {
    parse_error_ = simdjson::error_message(error);
    return;
  }
  is_object_ = type == json_type::object;
}

Failure CommandArguments::invalid(std::string_view key, const std::string& reason) const {
  return fail("invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + reason);
}

Result<simdjson::ondemand::value> CommandArguments::member(std::string_view key) {
  const std::string name(key);
  if (is_bytes_)
    return invalid(key, "command " + command_ + " expected a value for key " + name +
                            " but the IPC call used a bytes payload");
  if (!parse_error_.empty()) return invalid(key, parse_error_);
  simdjson::ondemand::value value;
  if (!is_object_ || document_.find_field_unordered(key).get(value))
    return invalid(key, "command " + command_ + " missing required key " + name);
  return value;
}

const framework::TextMember* CommandArguments::text_member(std::string_view key) const {
  if (is_bytes_) return nullptr;
  for (const auto& member : texts_)
    if (member.key == key) return &member;
  return nullptr;
}

Result<std::string_view> CommandArguments::text(std::string_view key) {
  if (const framework::TextMember* member = text_member(key)) {
    if (!simdjson::validate_utf8(member->text.data(), member->text.size()))
      return invalid(key, simdjson::error_message(simdjson::UTF8_ERROR));
    return std::string_view(member->text);
  }
  auto found = member(key);
  if (!found) return found.failure();
  simdjson::ondemand::value& value = found.value();
  json_type type;
  std::string_view text;
  if (value.type().get(type) || type != json_type::string)
    return invalid(key, "invalid type: " + found_description(value) + ", expected a string");
  // A string whose escapes name no text (a lone surrogate, which JSON text can carry).
  if (value.get_string().get(text))
    return invalid(key, "invalid value: " + found_description(value) + ", expected a string of Unicode text");
  return text;
}

Result<std::vector<std::uint8_t>> CommandArguments::byte_list(std::string_view key) {
  if (const framework::TextMember* member = text_member(key))
    return invalid(key, "invalid type: string " + in_quotation_marks(as_json_token_start(member->text)) + ", expected a sequence");
  auto found = member(key);
  if (!found) return found.failure();
  simdjson::ondemand::value& value = found.value();
  json_type type;
  simdjson::ondemand::array array;
  if (value.type().get(type) || type != json_type::array || value.get_array().get(array))
    return invalid(key, "invalid type: " + found_description(value) + ", expected a sequence");
  std::vector<std::uint8_t> bytes;
  for (auto element_result : array) {
    simdjson::ondemand::value element;
    if (element_result.get(element)) return invalid(key, "invalid JSON");
    // The common case first; only a refused element is looked at again for the message.
    int64_t number = 0;
    if (!element.get_int64().get(number) && number >= 0 && number <= 255) {
      bytes.push_back(static_cast<std::uint8_t>(number));
      continue;
    }
    number_type kind;
    if (element.type().get(type) || type != json_type::number || element.get_number_type().get(kind) ||
        kind == number_type::floating_point_number)
      return invalid(key, "invalid type: " + found_description(element) + ", expected u8");
    return invalid(key, "invalid value: " + found_description(element) + ", expected u8");
  }
  return bytes;
}

}  // namespace quillmere::shell
