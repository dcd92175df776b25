#pragma once
// One call of a host command from the page and the one way to answer it.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/host_app_handle.hpp"

namespace quillmere::framework {

// A string member of the page's argument object sent beside its JSON text as its own UTF-8, so
// a long text is neither escaped nor parsed. Not checked as UTF-8 by the transport.
struct TextMember {
  std::string key;
  std::string text;
};

// The call's argument payload: normally the JSON text of the page's argument object and any text
// members taken out of it, or a byte body. JSON text is kept with spare capacity after it so a
// parser that reads ahead needs no copy.
struct CommandPayload {
  enum class Kind { json, bytes };
  Kind kind = Kind::json;
  std::string data;
  std::vector<TextMember> texts = {};
};

// How a call was answered: a JSON value, a string value as its UTF-8 text, an object with text
// members (see members_reply_body), or a refusal's message.
enum class ReplyKind { json, text, members, refusal };

// An object whose long strings travel beside the JSON text of its other members as their own
// UTF-8, laid out as a request's fields after its name (see bridge_transport.hpp): the JSON
// text, then each member's key and text, in the object's order. The texts must be valid UTF-8.
std::string members_reply_body(std::string_view json_text, const std::vector<TextMember>& texts);

// Answered exactly once, from any thread.
class CommandReply {
 public:
  using Sink = std::function<void(ReplyKind kind, std::string body)>;

  explicit CommandReply(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

  void resolve(std::string json_text) const { answer(ReplyKind::json, std::move(json_text)); }
  // A string value; the text must be valid UTF-8.
  void resolve_text(std::string text) const { answer(ReplyKind::text, std::move(text)); }
  void resolve_members(std::string_view json_text, const std::vector<TextMember>& texts) const {
    answer(ReplyKind::members, members_reply_body(json_text, texts));
  }
  void reject(std::string message) const { answer(ReplyKind::refusal, std::move(message)); }
  bool answered() const { return state_->answered.load(); }

 private:
  struct State {
    explicit State(Sink s) : sink(std::move(s)) {}
    Sink sink;
    std::atomic<bool> answered{false};
  };

  void answer(ReplyKind kind, std::string body) const {
    if (state_->answered.exchange(true)) return;
    state_->sink(kind, std::move(body));
  }

  std::shared_ptr<State> state_;
};

struct CommandCall {
  std::string name;
  CommandPayload payload;
  CommandReply reply;
  HostAppHandle app;
};

}  // namespace quillmere::framework
