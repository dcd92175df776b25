#pragma once
// The page's calls travel as POST requests of the bridge scheme, as bytes both ways. The request
// body holds length-prefixed fields (each length 4 bytes, little-endian): the call's name, its
// payload, then any number of text members, each a key and its UTF-8 text. The response body is
// the reply: status 200 with a JSON value or, as text/plain, a string value's own UTF-8; any
// other status for a refusal's plain message text.

#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <string_view>

#include "framework/command_call.hpp"

namespace quillmere::framework {

inline constexpr std::string_view bridge_scheme = "ipc";

struct BridgeMessage {
  std::string name;
  std::string payload;  // with room for the JSON parser's read-ahead after it
  std::vector<TextMember> texts;
};

// Nothing when the body is missing or a field is shorter than its length says. `body_size` is
// the length the request gives for its body, 0 when it gives none.
std::optional<BridgeMessage> read_bridge_message(GInputStream* body, size_t body_size);

// Answers the request with the reply's bytes, readable by the page of `origin` only.
void finish_bridge_request(WebKitURISchemeRequest* request, std::string_view origin, ReplyKind kind, std::string body);

}  // namespace quillmere::framework
