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

// A relative launch path could be read but never saved, since a save takes absolute paths only.
TEST(LaunchPaths, relative_arguments_are_joined_with_the_start_folder_and_nothing_else_changes) {
  struct Case {
    const char* name;
    std::string argument;
    std::string folder;
    std::string expected;
  };
  const Case cases[] = {
      {"relative", "rel.md", "/home/ada/docs", "/home/ada/docs/rel.md"},
      {"dot and links are not resolved", "./sub/../x.md", "/home/ada", "/home/ada/./sub/../x.md"},
      {"absolute as typed", "/srv/a.md", "/home/ada", "/srv/a.md"},
      {"folder at the root", "a.md", "/", "/a.md"},
      {"start folder unknown", "rel.md", "", "rel.md"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(absolute_launch_path(c.argument, c.folder), c.expected);
  }
  EXPECT_EQ(launch_arguments_for_page({"./quillmere", "--automation", "REL.MD", "-", "/a/b.md"}, "/w"),
            (std::vector<std::string>{"./quillmere", "--automation", "/w/REL.MD", "-", "/a/b.md"}));
}

}  // namespace
}  // namespace quillmere::documents
