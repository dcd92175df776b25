#include "documents/launch_file.hpp"

#include <gtest/gtest.h>

#include "util/panic.hpp"

namespace quillmere::documents {
namespace {

TEST(GetOpenedFile, gives_nothing_when_no_file_was_stored) {
  OpenedFileState state;
  Result<std::optional<std::string>> first = get_opened_file(state);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first.value(), std::nullopt);
}

TEST(GetOpenedFile, hands_the_stored_path_over_once_exactly_as_typed) {
  OpenedFileState state;
  // A call before the path is stored neither gets it nor keeps a later call from getting it.
  EXPECT_EQ(get_opened_file(state).value(), std::nullopt);
  state.lock()->path = "notes/../Draft.MD";
  EXPECT_EQ(get_opened_file(state).value(), "notes/../Draft.MD");
  EXPECT_EQ(get_opened_file(state).value(), std::nullopt);
  EXPECT_EQ(state.lock()->path, std::nullopt);
}

TEST(GetOpenedFile, poisoned_state_panics) {
  OpenedFileState state;
  state.lock()->path = "/a.md";
  state.poison();
  EXPECT_THROW((void)get_opened_file(state), Panic);
}

}  // namespace
}  // namespace quillmere::documents
