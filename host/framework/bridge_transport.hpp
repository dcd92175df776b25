#pragma once
// The page's calls travel as POST requests of the bridge scheme, as bytes both ways. The request
// body holds length-prefixed fields (each length 4 bytes, little-endian): the call's name, its
// payload, then any number of text members, each a key and its UTF-8 text. The response body is
// the reply: status 200 with a JSON value, as text/plain a string value's own UTF-8, or as
// members_type an object with text members (members_reply_body); any other status for a
// refusal's plain message text.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/command_call.hpp"

namespace quillmere::framework {

inline constexpr std::string_view bridge_scheme = "ipc";
inline constexpr std::string_view members_type = "application/x-quillmere-members";

struct BridgeMessage {
  std::string name;
  std::string payload;  // with room for the JSON parser's read-ahead after it
  std::vector<TextMember> texts;
};

// Nothing when the body is missing or a field is shorter than its length says. `body_size` is
// the length the request gives for its body, 0 when it gives none.
std::optional<BridgeMessage> read_bridge_message(GInputStream* body, size_t body_size);

// A long body comes in pieces, each a request of its own, so the web view never holds all of it
// at once (it keeps about twice a request's body until the request is answered). The pieces of
// one call are kept here, in order, until the call's last request brings the rest. Calls whose
// last request never comes (the page went away in the middle) are not kept for ever: of more
// than MAX_CALLS_IN_PIECES calls, the one that went longest without a piece is dropped, and its
// last request then fails like a body that cannot be read.
class BodyPieces {
 public:
  static constexpr std::size_t MAX_CALLS_IN_PIECES = 8;

  // False when the body cannot be read in full.
  bool add(const std::string& call, GInputStream* body, size_t body_size);
  // The message of the kept pieces followed by this last part; the call's pieces are dropped.
  std::optional<BridgeMessage> finish(const std::string& call, GInputStream* body, size_t body_size);

 private:
  struct Call {
    std::vector<std::string> pieces;
    std::uint64_t last_piece = 0;  // when its last piece came, counted in pieces
  };
  std::unordered_map<std::string, Call> calls_;
  std::uint64_t pieces_seen_ = 0;
};

// Answers the request with the reply's bytes.
void finish_bridge_request(WebKitURISchemeRequest* request, ReplyKind kind, std::string body);

}  // namespace quillmere::framework
