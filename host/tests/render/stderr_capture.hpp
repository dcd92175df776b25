#pragma once
// What a piece of code writes to standard error, for the tests of the diagnostic lines.

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace quillmere::render_test {

template <class Body>
std::pair<decltype(std::declval<Body>()()), std::string> with_stderr(Body body) {
  ::testing::internal::CaptureStderr();
  auto value = body();
  return {std::move(value), ::testing::internal::GetCapturedStderr()};
}

}  // namespace quillmere::render_test
