/*
 * Tests build_limited_regex, which compiles a pattern with RE2 under fixed options and a memory
 * budget and returns either the regex or an error text.
 */
#include "render/limited_regex.hpp"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

TEST(BuildLimitedRegex, valid_pattern_matches_with_default_settings) {
  auto regex = build_limited_regex("^a.c$");
  ASSERT_TRUE(regex.ok()) << regex.error();
  EXPECT_TRUE(RE2::FullMatch("abc", *regex.value()));
  EXPECT_FALSE(RE2::PartialMatch("a\nc", *regex.value())) << "dot must not match a line feed";
  EXPECT_FALSE(RE2::PartialMatch("x\nabc", *regex.value())) << "^ anchors at the start of the whole text";
  EXPECT_FALSE(RE2::PartialMatch("ABC", *regex.value())) << "case-sensitive";
}

TEST(BuildLimitedRegex, failures_carry_the_engine_message) {
  struct Case {
    const char* name;
    std::string pattern;
    const char* engine_text;
  };
  // A Unicode letter class repeated 1000 times is valid syntax, but its compiled form exceeds the
  // memory budget.
  const Case cases[] = {
      {"unbalanced parenthesis", "(ab", "missing )"},
      {"compiled form over the memory budget", "\\pL{1000}", "pattern too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto regex = build_limited_regex(c.pattern);
    ASSERT_FALSE(regex.ok());
    // rfind at 0 tests for a prefix: every error starts with "Failed to create regex: " and
    // carries RE2's own message after it.
    EXPECT_EQ(regex.error().rfind("Failed to create regex: ", 0), 0u) << regex.error();
    EXPECT_NE(regex.error().find(c.engine_text), std::string::npos) << regex.error();
  }
}

}  // namespace
}  // namespace quillmere
