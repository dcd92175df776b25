#pragma once
// Taking a command's arguments from the page's argument object by key, with the channel's own
// failure texts.

#include <simdjson.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/command_call.hpp"
#include "util/result.hpp"

namespace quillmere::shell {

class CommandArguments {
 public:
  // Reads the payload in place, so it must outlive this object.
  CommandArguments(std::string_view command, const framework::CommandPayload& payload);
  CommandArguments(std::string_view command, framework::CommandPayload&& payload) = delete;
  CommandArguments(const CommandArguments&) = delete;
  CommandArguments& operator=(const CommandArguments&) = delete;

  // A string member, unescaped; the view lives as long as this object and its payload.
  Result<std::string_view> text(std::string_view key);
  // A JSON array of integers from 0 to 255.
  Result<std::vector<std::uint8_t>> byte_list(std::string_view key);

 private:
  Failure invalid(std::string_view key, const std::string& reason) const;
  // The member's value, or the failure for a byte body, a payload that is no object or a missing key.
  Result<simdjson::ondemand::value> member(std::string_view key);
  // The member sent beside the JSON text, if the key is one of those.
  const framework::TextMember* text_member(std::string_view key) const;

  std::string command_;
  bool is_bytes_;
  const std::vector<framework::TextMember>& texts_;
  simdjson::padded_string copy_;
  simdjson::ondemand::parser parser_;
  simdjson::ondemand::document document_;
  bool is_object_ = false;
  std::string parse_error_;
};

}  // namespace quillmere::shell
