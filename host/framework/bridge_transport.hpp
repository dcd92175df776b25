#pragma once
// The page's calls travel as POST requests of the bridge scheme, as bytes both ways: the request
// body is the call's name (its UTF-8 byte length in 4 bytes, little-endian, then the name) and
// then its payload; the response body is the reply, status 200 for a JSON value and any other
// status for a refusal's plain message text.

#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <string_view>

namespace quillmere::framework {

inline constexpr std::string_view bridge_scheme = "ipc";

struct BridgeMessage {
  std::string name;
  std::string payload;  // with room for the JSON parser's read-ahead after it
};

// Nothing when the body is missing or shorter than its name's length says. `body_size` is the
// length the request gives for its body, 0 when it gives none.
std::optional<BridgeMessage> read_bridge_message(GInputStream* body, size_t body_size);

// Answers the request with the reply's bytes, readable by the page of `origin` only.
void finish_bridge_request(WebKitURISchemeRequest* request, std::string_view origin, bool ok, std::string text);

}  // namespace quillmere::framework
