#include <gtest/gtest.h>

#include "framework/navigation_policy.hpp"

namespace quillmere::framework {
namespace {

TEST(NavigationPolicy, the_page_loads_once_and_then_moves_only_within_itself) {
  const std::string page = "quillmere://app/index.html";
  struct Step {
    std::string target;
    bool allowed;
  };
  const Step steps[] = {
      {page + "#top", false},  // before the page has loaded, a fragment is a load of its own
      {"about:srcdoc", true},
      {page, true},
      {page, false},  // a reload would start the page again and lose unsaved work
      {page + "#fn1", true},
      {"quillmere://app/main.js", false},
      {"quillmere://app/index.html?x#a", false},
      {"https://example.com/", false},
      {"", false},
      {"about:srcdoc", true},
  };
  NavigationPolicy policy(page);
  for (const Step& step : steps) EXPECT_EQ(policy.allows(step.target), step.allowed) << step.target;
}

}  // namespace
}  // namespace quillmere::framework
