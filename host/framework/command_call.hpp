#pragma once
// One call of a host command from the page and the one way to answer it.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "framework/host_app_handle.hpp"

namespace quillmere::framework {

// The call's argument payload: normally the JSON text of the page's argument object, or a byte body.
// JSON text is kept with spare capacity after it so a parser that reads ahead needs no copy.
struct CommandPayload {
  enum class Kind { json, bytes };
  Kind kind = Kind::json;
  std::string data;
};

// Answered exactly once, from any thread: success with a JSON text, or failure with a message text.
class CommandReply {
 public:
  using Sink = std::function<void(bool ok, std::string text)>;

  explicit CommandReply(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

  void resolve(std::string json_text) const { answer(true, std::move(json_text)); }
  void reject(std::string message) const { answer(false, std::move(message)); }
  bool answered() const { return state_->answered.load(); }

 private:
  struct State {
    explicit State(Sink s) : sink(std::move(s)) {}
    Sink sink;
    std::atomic<bool> answered{false};
  };

  void answer(bool ok, std::string text) const {
    if (state_->answered.exchange(true)) return;
    state_->sink(ok, std::move(text));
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
