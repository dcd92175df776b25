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
  EXPECT_EQ(json::string_list({"a", "b\"c"}), "[\"a\",\"b\\\"c\"]");
}

TEST(Poisonable, a_holder_that_unwinds_poisons_the_lock_for_later_holders) {
  Poisonable<int> guarded;
  EXPECT_FALSE(guarded.lock().poisoned());
  try {
    auto guard = guarded.lock();
    *guard = 5;
    throw 1;
  } catch (int) {
  }
  auto guard = guarded.lock();
  EXPECT_TRUE(guard.poisoned());
  EXPECT_EQ(*guard, 5);
}

}  // namespace
}  // namespace quillmere
