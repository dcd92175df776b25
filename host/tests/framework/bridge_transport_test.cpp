#include <gtest/gtest.h>

#include <string>

#include "framework/bridge_transport.hpp"
#include "framework/gobject_ptr.hpp"

namespace quillmere::framework {
namespace {

std::string framed(const std::string& name, const std::string& payload) {
  const auto size = static_cast<uint32_t>(name.size());
  std::string body{static_cast<char>(size & 0xff), static_cast<char>(size >> 8 & 0xff), static_cast<char>(size >> 16 & 0xff),
                   static_cast<char>(size >> 24)};
  return body + name + payload;
}

std::optional<BridgeMessage> read(const std::string& body, size_t told_size) {
  GBytes* bytes = g_bytes_new(body.data(), body.size());
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  return read_bridge_message(stream.get(), told_size);
}

TEST(BridgeTransport, a_body_gives_its_name_and_payload_byte_for_byte) {
  const std::string large(3 << 20, 'x');  // read in several steps when the size is not told
  struct Case {
    std::string name;
    std::string payload;
  };
  const Case cases[] = {
      {"greet", "{\"name\":\"Ada\"}"},
      {std::string("parse_markdown\0junk", 19), "{}"},
      {"", ""},
      {"\xe6\xbc\xa2", std::string("\0\xff", 2)},
      {"export_docx_file", large},
  };
  for (const auto& c : cases) {
    const std::string body = framed(c.name, c.payload);
    for (size_t told : {size_t{0}, body.size()}) {
      SCOPED_TRACE(c.name + " told " + std::to_string(told));
      const std::optional<BridgeMessage> message = read(body, told);
      ASSERT_TRUE(message);
      EXPECT_EQ(message->name, c.name);
      EXPECT_EQ(message->payload, c.payload);
    }
  }
}

TEST(BridgeTransport, a_body_shorter_than_its_name_or_missing_is_refused) {
  EXPECT_FALSE(read("", 0));
  EXPECT_FALSE(read(std::string("\x02\0\0", 3), 0));
  EXPECT_FALSE(read(std::string("\x09\0\0\0greet", 9), 0));
  EXPECT_FALSE(read_bridge_message(nullptr, 0));
}

}  // namespace
}  // namespace quillmere::framework
