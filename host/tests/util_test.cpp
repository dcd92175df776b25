/*
 * Tests the JSON string writer and the Poisonable lock. Strings come out quoted, with quotes,
 * backslashes and control bytes escaped and with slashes and valid UTF-8 left alone. Each
 * ill-formed UTF-8 sequence becomes a replacement character. A lock whose holder unwinds by an
 * exception reports poisoned to later holders, who still see the value that was written.
 */
#include <gtest/gtest.h>

#include "util/json_writer.hpp"
#include "util/poisonable.hpp"

namespace quillmere {
namespace {

TEST(JsonWriter, escapes_quotes_backslashes_and_control_characters_and_keeps_utf8) {
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", "abc", "\"abc\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"line breaks and tab", "a\nb\rc\td", "\"a\\nb\\rc\\td\""},
      {"other controls", std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
      {"nul byte", std::string("a\0b", 3), "\"a\\u0000b\""},
      {"utf8 as is", "未命名 ✓", "\"未命名 ✓\""},
      {"slash is not escaped", "</script>", "\"</script>\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(json::string_value(c.input), c.expected);
  }
  EXPECT_EQ(json::string_list({}), "[]");
  // An empty list gives [], and items are separated by commas without spaces.
  EXPECT_EQ(json::string_list({"a", "b\"c"}), "[\"a\",\"b\\\"c\"]");
}

// Reply texts reach the page through APIs that take UTF-8 only; a file name or argument in another
// encoding once made the whole reply empty.
TEST(JsonWriter, ill_formed_utf8_is_written_as_one_replacement_character_per_sequence) {
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  const std::string r = "\xEF\xBF\xBD";
  // A sequence cut short gets one replacement for its whole prefix. Overlong forms, surrogates and
  // code points above U+10FFFF get one replacement per byte.
  const Case cases[] = {
      {"Latin-1 byte in a file name", "/tmp/caf\xe9.md", "/tmp/caf" + r + ".md"},
      {"lone continuation byte", "a\x80" "b", "a" + r + "b"},
      {"sequence cut short inside", "\xe2\x82z", r + "z"},
      {"sequence cut short at the end", "a\xf0\x9f\x98", "a" + r},
      {"overlong form", "\xc0\xaf", r + r},
      {"surrogate", "\xed\xa0\x80", r + r + r},
      {"above U+10FFFF", "\xf4\x90\x80\x80", r + r + r + r},
      {"valid four-byte character kept", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      {"escapes around a replacement", "\"\xff\n", "\\\"" + r + "\\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(json::string_value(c.input), "\"" + c.expected + "\"");
  }
  // Lists use the same replacement for each item.
  EXPECT_EQ(json::string_list({"ok", "\xff"}), "[\"ok\",\"" + r + "\"]");
}

TEST(Poisonable, a_holder_that_unwinds_poisons_the_lock_for_later_holders) {
  Poisonable<int> guarded;
  EXPECT_FALSE(guarded.lock().poisoned());
  try {
    auto guard = guarded.lock();
    *guard = 5;
    // Leaving the block by the exception destroys the guard while the lock is held, and that
    // poisons the lock. The next holder still reads the 5.
    throw 1;
  } catch (int) {
  }
  auto guard = guarded.lock();
  EXPECT_TRUE(guard.poisoned());
  EXPECT_EQ(*guard, 5);
}

}  // namespace
}  // namespace quillmere
