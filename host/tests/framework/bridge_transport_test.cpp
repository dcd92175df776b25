/*
 * Tests the bridge body format: a run of fields, each a four-byte little-endian length followed by
 * that many bytes, read as name, then payload, then key and text pairs. read_bridge_message is run
 * both with the body size given and with it left as 0, and on bodies cut short. The tests also
 * read replies from members_reply_body through it. BodyPieces gathers one call's body from several
 * streams under a call id and returns the message on finish, after which a second finish for that
 * id fails. The number of calls it keeps unfinished is bounded.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/bridge_transport.hpp"
#include "framework/gobject_ptr.hpp"

namespace quillmere::framework {
namespace {

// Writes the size low byte first: a size of 300 (0x12C) gives the bytes 0x2C, 0x01, 0, 0, then the
// data.
std::string field(const std::string& bytes) {
  const auto size = static_cast<uint32_t>(bytes.size());
  std::string length{static_cast<char>(size & 0xff), static_cast<char>(size >> 8 & 0xff),
                     static_cast<char>(size >> 16 & 0xff), static_cast<char>(size >> 24)};
  return length + bytes;
}

// Lays fields out in the order the reader takes them: name, payload, then a key field and a text
// field for each member, in order.
std::string framed(const std::string& name, const std::string& payload, const std::vector<TextMember>& texts = {}) {
  std::string body = field(name) + field(payload);
  for (const auto& member : texts) body += field(member.key) + field(member.text);
  return body;
}

// The memory stream takes its own reference to the GBytes, so dropping ours at once keeps the data
// alive as long as the stream. A told_size of 0 means no size is given.
std::optional<BridgeMessage> read(const std::string& body, size_t told_size) {
  GBytes* bytes = g_bytes_new(body.data(), body.size());
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  return read_bridge_message(stream.get(), told_size);
}

TEST(BridgeTransport, a_body_gives_its_name_payload_and_texts_byte_for_byte) {
  // 3 << 20 is 3 MiB, or 3,145,728 bytes.
  const std::string large(3 << 20, 'x');  // read in several steps when the size is not told
  struct Case {
    std::string name;
    std::string payload;
    std::vector<TextMember> texts;
  };
  // The cases cover a NUL inside the name, which must come back as all 19 bytes, an empty name and
  // payload, bytes that are not UTF-8, and empty keys and texts.
  const Case cases[] = {
      {"greet", "{\"name\":\"Ada\"}", {}},
      {std::string("parse_markdown\0junk", 19), "{}", {}},
      {"", "", {}},
      {"\xe6\xbc\xa2", std::string("\0\xff", 2), {}},
      {"export_docx_file", large, {}},
      {"save_markdown_file", "{\"filePath\":\"/a.md\"}", {{"markdownContent", large}, {"", ""}, {"k\0", "\xff"}}},
  };
  for (const auto& c : cases) {
    const std::string body = framed(c.name, c.payload, c.texts);
    // Each body is read twice: once with no size (0) and once with its exact size.
    for (size_t told : {size_t{0}, body.size()}) {
      SCOPED_TRACE(c.name + " told " + std::to_string(told));
      const std::optional<BridgeMessage> message = read(body, told);
      ASSERT_TRUE(message);
      EXPECT_EQ(message->name, c.name);
      EXPECT_EQ(message->payload, c.payload);
      ASSERT_EQ(message->texts.size(), c.texts.size());
      for (size_t i = 0; i < c.texts.size(); ++i) {
        EXPECT_EQ(message->texts[i].key, c.texts[i].key);
        EXPECT_EQ(message->texts[i].text, c.texts[i].text);
      }
    }
  }
}

TEST(BridgeTransport, an_object_reply_lays_out_its_text_members_as_a_request_body_does) {
  // The first text is over 65,535 bytes, so its length needs more than the low two bytes of the
  // field.
  const std::vector<TextMember> texts = {{"raw", std::string(70000, 'r') + "\xe6\xbc\xa2"}, {"html", ""}, {"", "x"}};
  for (const auto& members : {texts, std::vector<TextMember>{}}) {
    const std::string body = members_reply_body("{\"a\":1}", members);
    // After a name field the reply reads as a request of that name.
    const std::optional<BridgeMessage> message = read(field("reply") + body, 0);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->payload, "{\"a\":1}");
    ASSERT_EQ(message->texts.size(), members.size());
    for (size_t i = 0; i < members.size(); ++i) {
      EXPECT_EQ(message->texts[i].key, members[i].key);
      EXPECT_EQ(message->texts[i].text, members[i].text);
    }
  }
}

// A length once sized the name before any check, so four stray bytes could ask for 4 GB.
TEST(BridgeTransport, a_body_shorter_than_a_length_it_gives_is_refused) {
  // The layout is "greet" in bytes 0–8, "{}" in 9–14, "name" in 15–22 and "Ada" in 23–29, 30 bytes
  // in all.
  const std::string whole = framed("greet", "{}", {{"name", "Ada"}});
  // Cut 2 falls inside the first length, 6 inside the name, 9 just after the name, 11 inside the
  // payload's length, and 28 and 29 inside the last text.
  for (size_t cut : {size_t{2}, size_t{6}, size_t{9}, size_t{11}, whole.size() - 2, whole.size() - 1}) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(read(whole.substr(0, cut), 0));
    EXPECT_FALSE(read(whole.substr(0, cut), cut));
  }
  EXPECT_FALSE(read("", 0));
  // A length of 0xFFFFFFFF is followed by only five bytes.
  EXPECT_FALSE(read(std::string("\xff\xff\xff\xffgreet", 9), 9));
  EXPECT_FALSE(read(std::string("\x05\0\0\0greet", 9), 0));  // no payload
  // A null stream gives no message.
  EXPECT_FALSE(read_bridge_message(nullptr, 0));
}

GObjectPtr<GInputStream> stream_of(const std::string& bytes) {
  GBytes* held = g_bytes_new(bytes.data(), bytes.size());
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(held));
  g_bytes_unref(held);
  return stream;
}

TEST(BodyPieces, pieces_cut_anywhere_give_the_whole_body_message) {
  const std::string body = framed("save_markdown_file", "{\"filePath\":\"/a.md\"}", {{"markdownContent", std::string(5000, 'x')}});
  // Cuts inside a length, inside the name, between fields and inside the text.
  for (const std::vector<size_t> cuts : {std::vector<size_t>{2}, {4, 10}, {22, 23, 60}, {1000, 2000, 3000, body.size() - 1}}) {
    SCOPED_TRACE(cuts.front());
    BodyPieces pieces;
    size_t from = 0;
    for (size_t cut : cuts) {
      const std::string piece = body.substr(from, cut - from);
      // Pieces that start at an odd offset pass their size and the others pass 0. With cuts {22,
      // 23, 60}, the pieces from 0 and 22 pass 0 and the piece from 23 passes 37.
      ASSERT_TRUE(pieces.add("7", stream_of(piece).get(), from % 2 ? piece.size() : 0));  // told or not
      from = cut;
    }
    const std::string last = body.substr(from);
    // The last piece goes through finish, which joins it to the pieces added before under "7".
    const std::optional<BridgeMessage> message = pieces.finish("7", stream_of(last).get(), last.size());
    ASSERT_TRUE(message);
    EXPECT_EQ(message->name, "save_markdown_file");
    ASSERT_EQ(message->texts.size(), 1u);
    EXPECT_EQ(message->texts[0].text, std::string(5000, 'x'));
    // The call's pieces are gone with it.
    EXPECT_FALSE(pieces.finish("7", stream_of(last).get(), last.size()));
  }
}

TEST(BodyPieces, only_a_known_call_with_a_body_is_finished) {
  BodyPieces pieces;
  const std::string body = framed("greet", "{}");
  // finish fails for an id that no add has started.
  EXPECT_FALSE(pieces.finish("1", stream_of(body).get(), body.size()));
  // Neither an empty piece nor a null stream is taken as a piece.
  EXPECT_FALSE(pieces.add("1", stream_of("").get(), 0));
  EXPECT_FALSE(pieces.add("1", nullptr, 0));
  ASSERT_TRUE(pieces.add("1", stream_of(body.substr(0, 3)).get(), 3));
  ASSERT_TRUE(pieces.add("2", stream_of("junk").get(), 4));
  EXPECT_FALSE(pieces.finish("1", stream_of("").get(), 0));
  // A call's pieces never mix with another's.
  EXPECT_FALSE(pieces.finish("2", stream_of(body.substr(3)).get(), body.size() - 3));
}

}  // namespace
}  // namespace quillmere::framework

namespace quillmere::framework {
namespace {

// A page that goes away in the middle of its calls leaves their pieces behind: 100 calls of one
// 2 MiB piece each once kept 200 MB for good. Only the calls that most lately brought a piece are
// kept, and a call still bringing pieces among abandoned ones is one of them.
TEST(BodyPieces, calls_never_finished_are_bounded_and_a_live_call_is_kept) {
  BodyPieces pieces;
  const std::string live = framed("save_markdown_file", "{}", {{"markdownContent", "text"}});
  // 2 << 20 is 2 MiB. Each abandoned call sends every byte of its body except the last.
  const std::string abandoned = framed("parse_markdown", "{}", {{"markdownContent", std::string(2 << 20, 'x')}});
  size_t live_sent = 0;
  for (int call = 0; call < 100; ++call) {
    const std::string piece = abandoned.substr(0, abandoned.size() - 1);
    ASSERT_TRUE(pieces.add("abandoned-" + std::to_string(call), stream_of(piece).get(), piece.size()));
    // The live call gets one byte at calls 0, 4, … 96, which is 25 of its 55 bytes, with its last
    // byte sent before the final three abandoned calls.
    if (call % 4 == 0) {
      ASSERT_TRUE(pieces.add("live", stream_of(live.substr(live_sent, 1)).get(), 1));
      ++live_sent;
    }
  }
  int finished = 0;
  for (int call = 0; call < 100; ++call) {
    if (pieces.finish("abandoned-" + std::to_string(call), stream_of(abandoned.substr(abandoned.size() - 1)).get(), 1))
      ++finished;
  }
  // The live call holds one of the MAX_CALLS_IN_PIECES places, so one fewer abandoned call than
  // that limit can still finish.
  EXPECT_EQ(finished, static_cast<int>(BodyPieces::MAX_CALLS_IN_PIECES) - 1);
  const std::string rest = live.substr(live_sent);
  // The remaining 30 bytes complete the live call, so its early pieces lasted through 100 other
  // calls.
  const std::optional<BridgeMessage> message = pieces.finish("live", stream_of(rest).get(), rest.size());
  ASSERT_TRUE(message);
  EXPECT_EQ(message->texts.at(0).text, "text");
}

}  // namespace
}  // namespace quillmere::framework
