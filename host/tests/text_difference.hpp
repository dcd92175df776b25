#pragma once
// Comparing texts that may be megabytes long: a failure names the first differing offset with a
// little context on both sides, never the whole texts (gtest's edit-distance diff of two 8 MB
// strings takes gigabytes).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace quillmere::test_support {

inline std::string context_around(std::string_view text, std::size_t at) {
  constexpr std::size_t reach = 80;
  const std::size_t start = at > reach ? at - reach : 0;
  return testing::PrintToString(std::string(text.substr(start, 2 * reach)));
}

inline testing::AssertionResult same_text(std::string_view expected, std::string_view actual) {
  if (expected == actual) return testing::AssertionSuccess();
  const std::size_t shorter = std::min(expected.size(), actual.size());
  const std::size_t at = std::mismatch(expected.begin(), expected.begin() + shorter, actual.begin()).first -
                         expected.begin();
  return testing::AssertionFailure() << "texts of " << expected.size() << " and " << actual.size()
                                     << " bytes first differ at offset " << at
                                     << "\n  expected: " << context_around(expected, at)
                                     << "\n  actual:   " << context_around(actual, at);
}

}  // namespace quillmere::test_support
