/*
 * Reads and writes the bridge's length-prefixed bodies. BodyReader walks a stream field by field
 * while counting down the told length. read_bridge_message uses it for the name, payload and text
 * members, and members_reply_body writes the same layout for replies. BodyPieces keeps the middle
 * pieces of a long body per call and, on the last part, chains them into one memory stream that
 * read_bridge_message parses as a single body.
 */
#include "framework/bridge_transport.hpp"

#include <simdjson.h>

#include <algorithm>
#include <cstdint>

#include "framework/gobject_ptr.hpp"
#include "framework/scheme_response.hpp"

namespace quillmere::framework {
namespace {

// Reads the body's fields in order, never trusting a length beyond what the body holds.
class BodyReader {
 public:
  // A told size of 0 means unknown and is marked by SIZE_MAX, which turns the length checks off.
  BodyReader(GInputStream* stream, size_t told_size) : stream_(stream), left_(told_size ? told_size : SIZE_MAX) {}

  // The next field's length: nothing at the body's end, false when the body stops inside it.
  bool next_length(std::optional<uint32_t>& size) {
    unsigned char bytes[4];
    const size_t got = read(reinterpret_cast<char*>(bytes), sizeof bytes);
    size.reset();
    // Little-endian: bytes 10 01 00 00 give 0x110 = 272. bytes[3] is widened first so that
    // shifting it by 24 stays in range.
    if (got == sizeof bytes) size = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return got == 0 || got == sizeof bytes;
  }

  // One field of `size` bytes into `into`, with `padding` bytes of spare capacity after it.
  bool field(uint32_t size, std::string& into, size_t padding = 0) {
    // A told length lets a field longer than what is left be refused before anything is reserved.
    if (left_ != SIZE_MAX && size > left_) return false;
    // Grown step by step when the body's length is not told, so a false length costs one step.
    constexpr size_t step = size_t{1} << 24;
    for (size_t done = 0; done < size;) {
      // With a told length the field is read at once; without one, a 40 MiB field is read in parts
      // of 16, 16 and 8 MiB.
      const size_t part = left_ == SIZE_MAX ? std::min<size_t>(size - done, step) : size;
      into.reserve(done + part + padding);
      into.resize(done + part);
      if (read(into.data() + done, part) != part) return false;
      done += part;
    }
    into.reserve(size + padding);
    return true;
  }

  bool field(std::string& into, size_t padding = 0) {
    std::optional<uint32_t> size;
    return next_length(size) && size && field(*size, into, padding);
  }

 private:
  size_t read(char* into, size_t size) {
    gsize read = 0;
    if (!g_input_stream_read_all(stream_, into, size, &read, nullptr, nullptr)) return 0;
    if (left_ != SIZE_MAX) left_ -= std::min<size_t>(read, left_);
    return read;
  }

  GInputStream* stream_;
  size_t left_;  // SIZE_MAX when the body's length is not told
};

}  // namespace

std::optional<BridgeMessage> read_bridge_message(GInputStream* body, size_t body_size) {
  if (!body) return std::nullopt;
  BodyReader reader(body, body_size);
  BridgeMessage message;
  // The payload keeps simdjson's padding after it so it can be parsed without a copy.
  if (!reader.field(message.name) || !reader.field(message.payload, simdjson::SIMDJSON_PADDING)) return std::nullopt;
  for (;;) {
    std::optional<uint32_t> key_size;
    if (!reader.next_length(key_size)) return std::nullopt;
    if (!key_size) break;
    TextMember member;
    if (!reader.field(*key_size, member.key) || !reader.field(member.text)) return std::nullopt;
    message.texts.push_back(std::move(member));
  }
  return message;
}

namespace {

void append_field(std::string& body, std::string_view field) {
  const auto size = static_cast<uint32_t>(field.size());
  const char length[] = {static_cast<char>(size & 0xff), static_cast<char>(size >> 8 & 0xff),
                         static_cast<char>(size >> 16 & 0xff), static_cast<char>(size >> 24)};
  body.append(length, sizeof length).append(field);
}

}  // namespace

std::string members_reply_body(std::string_view json_text, const std::vector<TextMember>& texts) {
  size_t size = 4 + json_text.size();
  // Each field adds a 4-byte length, so 10 bytes of JSON and one member with a 4-byte key and a
  // 6-byte text reserve 14 + 18 = 32 bytes.
  for (const TextMember& member : texts) size += 8 + member.key.size() + member.text.size();
  std::string body;
  body.reserve(size);
  append_field(body, json_text);
  for (const TextMember& member : texts) {
    append_field(body, member.key);
    append_field(body, member.text);
  }
  return body;
}

namespace {

// The whole body. With its length told, the first read already reaches past the end.
std::optional<std::string> read_piece(GInputStream* body, size_t body_size) {
  if (!body) return std::nullopt;
  std::string piece;
  // The first step is one past the told size, so a correct length is read by one short call that
  // ends the loop. Later steps are at least 1 MiB, so with no told size they go 1 byte, then 1 MiB
  // each.
  for (size_t step = body_size + 1;; step = std::max<size_t>(step, 1 << 20)) {
    const size_t used = piece.size();
    piece.resize(used + step);
    gsize read = 0;
    if (!g_input_stream_read_all(body, piece.data() + used, step, &read, nullptr, nullptr)) return std::nullopt;
    piece.resize(used + read);
    if (read < step) break;
  }
  if (piece.empty()) return std::nullopt;
  return piece;
}

}  // namespace

bool BodyPieces::add(const std::string& call, GInputStream* body, size_t body_size) {
  std::optional<std::string> piece = read_piece(body, body_size);
  if (!piece) return false;
  // Only a new call can evict another: with eight kept, the call whose latest piece has the
  // smallest count is dropped.
  if (!calls_.contains(call) && calls_.size() >= MAX_CALLS_IN_PIECES) {
    calls_.erase(std::min_element(calls_.begin(), calls_.end(), [](const auto& a, const auto& b) {
      return a.second.last_piece < b.second.last_piece;
    }));
  }
  Call& kept = calls_[call];
  kept.pieces.push_back(std::move(*piece));
  kept.last_piece = ++pieces_seen_;
  return true;
}

std::optional<BridgeMessage> BodyPieces::finish(const std::string& call, GInputStream* body, size_t body_size) {
  const auto found = calls_.find(call);
  if (found == calls_.end()) return std::nullopt;
  // Removed before the last part is read, so a failed read still drops the kept pieces.
  std::vector<std::string> pieces = std::move(found->second.pieces);
  calls_.erase(found);
  std::optional<std::string> last = read_piece(body, body_size);
  if (!last) return std::nullopt;
  pieces.push_back(std::move(*last));
  GObjectPtr<GInputStream> whole(g_memory_input_stream_new());
  size_t whole_size = 0;
  for (std::string& piece : pieces) {
    whole_size += piece.size();
    GBytes* bytes = bytes_of(std::move(piece));
    g_memory_input_stream_add_bytes(G_MEMORY_INPUT_STREAM(whole.get()), bytes);
    g_bytes_unref(bytes);
  }
  return read_bridge_message(whole.get(), whole_size);
}

void finish_bridge_request(WebKitURISchemeRequest* request, ReplyKind kind, std::string body) {
  const std::string_view type = kind == ReplyKind::json      ? "application/json"
                                : kind == ReplyKind::members ? members_type
                                                             : "text/plain; charset=utf-8";
  // Refusals go out with status 500 and their plain message; every other kind goes out as 200 with
  // its content type.
  finish_scheme_request(request, kind == ReplyKind::refusal ? 500 : 200, type, {}, std::move(body));
}

}  // namespace quillmere::framework
