/*
 * Tests the shell's startup support: where the startup log lives, how entries and panic entries
 * are written, that folders or links laid out by someone else receive nothing, the fatal message
 * box text, and how a launch file is picked from the arguments and stored. Before each StartupLog
 * test, the fixture points LOCALAPPDATA at a per-process temporary folder, and afterwards it
 * removes both. Every test therefore starts with no log and reads it back through log_text. Tests
 * that change XDG_DATA_HOME or LOCALAPPDATA unset them again before ending.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>

#include "shell/setup_app.hpp"
#include "shell/startup_log.hpp"

namespace quillmere::shell {
namespace {

namespace fs = std::filesystem;

class StartupLog : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel runs of the binary apart. Removing the folder first clears
    // leftovers from a run that ended before TearDown.
    folder_ = fs::temp_directory_path() / ("startup-log-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    setenv("LOCALAPPDATA", folder_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("LOCALAPPDATA");
    fs::remove_all(folder_);
  }
  std::string log_text() const {
    std::ifstream in(folder_ / "Quillmere/logs/startup.log");
    // A missing log makes the stream fail, so this returns an empty string rather than throwing.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  fs::path folder_;
};

TEST_F(StartupLog, path_is_below_localappdata_when_present_even_when_empty) {
  EXPECT_EQ(startup_log_path(), folder_.string() + "/Quillmere/logs/startup.log");
  // A LOCALAPPDATA that is set but empty still wins over XDG_DATA_HOME and yields a path relative
  // to the working folder. XDG_DATA_HOME applies only once LOCALAPPDATA is unset.
  setenv("LOCALAPPDATA", "", 1);
  EXPECT_EQ(startup_log_path(), "Quillmere/logs/startup.log");
  unsetenv("LOCALAPPDATA");
  setenv("XDG_DATA_HOME", "/xdg", 1);
  EXPECT_EQ(startup_log_path(), "/xdg/Quillmere/logs/startup.log");
  unsetenv("XDG_DATA_HOME");
}

TEST_F(StartupLog, entries_are_seconds_in_brackets_then_the_message_and_a_line_feed) {
  log_startup("first");
  log_startup("two\nlines");
  // Each entry is a bracketed positive number, a space, the message unchanged and one line feed.
  // An embedded line feed is not escaped, so the second entry spans two lines.
  EXPECT_TRUE(std::regex_match(log_text(), std::regex(R"(\[[1-9][0-9]*\] first\n\[[1-9][0-9]*\] two\nlines\n)")))
      << log_text();
}

TEST_F(StartupLog, a_panic_entry_has_the_location_then_the_message) {
  try {
    panic("the message");
  } catch (const Panic& raised) {
    startup_panic_hook(raised);
  }
  // The entry names this file with line and column before the message, and the message starts on
  // its own line.
  EXPECT_TRUE(std::regex_match(log_text(), std::regex(R"(\[\d+\] 未处理的启动错误：.*startup_test\.cpp:\d+:\d+\nthe message\n)")))
      << log_text();
}

TEST_F(StartupLog, a_file_where_the_folder_should_be_is_silently_skipped) {
  fs::create_directories(folder_ / "Quillmere");
  std::ofstream(folder_ / "Quillmere/logs") << "not a folder";
  // The regular file named logs blocks creating the folder. log_startup must return without
  // throwing and leave that file as it was.
  log_startup("lost");
  EXPECT_TRUE(fs::is_regular_file(folder_ / "Quillmere/logs"));
}

// In the temporary folder another user may have made the folders first or planted a link as the
// log: the entries go nowhere rather than to them.
TEST_F(StartupLog, folders_or_a_log_that_another_user_laid_out_receive_nothing) {
  const fs::path target = folder_ / "theirs.txt";
  struct Case {
    const char* name;
    std::function<bool()> plant;  // false: cannot be laid out here
  };
  const Case cases[] = {
      {"the log a link to another file",
       [&] {
         fs::create_directories(folder_ / "Quillmere/logs");
         fs::create_symlink(target, folder_ / "Quillmere/logs/startup.log");
         return true;
       }},
      {"the logs folder a link", [&] {
         fs::create_directories(folder_ / "Quillmere");
         fs::create_directories(folder_ / "elsewhere");
         fs::create_directory_symlink(folder_ / "elsewhere", folder_ / "Quillmere/logs");
         return true;
       }},
      {"the program's folder made by another user", [&] {
         fs::create_directories(folder_ / "Quillmere/logs");
         // Only root can hand the folder to another owner; for anyone else the case is reported as
         // skipped.
         return geteuid() == 0 && chown((folder_ / "Quillmere").c_str(), 1000, 1000) == 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no program folder and a fresh target holding theirs. A write left by
    // an earlier case cannot pass for this one.
    fs::remove_all(folder_ / "Quillmere");
    fs::remove_all(folder_ / "elsewhere");
    std::ofstream(target) << "theirs\n";
    if (!c.plant()) {
      std::fprintf(stderr, "skipped %s: needs root\n", c.name);
      continue;
    }
    log_startup("private");
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "theirs\n");
    EXPECT_FALSE(fs::exists(folder_ / "elsewhere/startup.log"));
    // A startup.log may exist here only as the planted link itself, never as a real file.
    EXPECT_FALSE(fs::exists(folder_ / "Quillmere/logs/startup.log") && !fs::is_symlink(folder_ / "Quillmere/logs/startup.log"));
  }
  // Made by the program itself, the folders are the user's only.
  fs::remove_all(folder_ / "Quillmere");
  log_startup("mine");
  // Folders the program creates itself get read, write and execute for the owner only, that is
  // mode 0700.
  EXPECT_EQ(fs::status(folder_ / "Quillmere").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_NE(log_text().find("mine"), std::string::npos);
}

TEST(FatalBox, text_names_the_log_with_the_folder_unexpanded) {
  // The log path is shown with %LOCALAPPDATA% unexpanded and with backslashes. The message comes
  // first, followed by a blank line.
  EXPECT_EQ(fatal_box_text("消息"), "消息\n\n请重新运行安装包进行修复。\n启动日志：%LOCALAPPDATA%\\Quillmere\\logs\\startup.log");
}

TEST(LaunchFile, the_first_argument_with_a_markdown_ending_is_taken_byte_for_byte) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::optional<std::string> expected;
  };
  // The first argument is the program's own path and is never picked. The result is the first
  // later argument ending exactly in lower-case .md, .mkd or .mdown, even an option or a
  // name=value. Endings with upper-case letters do not qualify, and an argument that is not valid
  // UTF-8 is passed over.
  const Case cases[] = {
      {"no argument", {"quillmere"}, std::nullopt},
      {"absolute path", {"quillmere", "/home/a/doc.md"}, "/home/a/doc.md"},
      {"upper-case ending", {"quillmere", "/a/DOC.MD", "/a/x.Markdown"}, std::nullopt},
      {"option first", {"quillmere", "--automation", "notes.mkd"}, "notes.mkd"},
      {"two qualify", {"quillmere", "a.mdown", "b.md"}, "a.mdown"},
      {"name=value", {"quillmere", "--file=x.mkd"}, "--file=x.mkd"},
      {"only the ending", {"quillmere", ".md"}, ".md"},
      {"near misses", {"quillmere", "a.md.txt", "a.md ", "a.markdow"}, std::nullopt},
      {"program path itself", {"/usr/bin/x.md"}, std::nullopt},
      {"not UTF-8: the next one qualifies", {"quillmere", "/tmp/x/caf\xe9.md", "/tmp/x/b.md"}, "/tmp/x/b.md"},
      {"only one, not UTF-8", {"quillmere", "caf\xe9.md"}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pick_launch_file(c.arguments), c.expected);
  }
}

TEST(LaunchFile, storing_joins_a_relative_path_with_the_start_folder_and_a_poisoned_lock_panics) {
  documents::OpenedFileState state;
  // A relative pick is joined to the start folder with one slash, and an absolute pick like
  // /srv/b.md is stored unchanged.
  store_launch_file(state, {"quillmere", "--automation", "a.md"}, "/home/ada/docs");
  EXPECT_EQ(state.lock()->path, "/home/ada/docs/a.md");
  store_launch_file(state, {"quillmere", "/srv/b.md"}, "/home/ada/docs");
  EXPECT_EQ(state.lock()->path, "/srv/b.md");
  state.poison();
  // Once the state is poisoned, storing throws Panic instead of writing through the lock.
  EXPECT_THROW(store_launch_file(state, {"quillmere", "b.md"}, "/"), Panic);
}

}  // namespace
}  // namespace quillmere::shell
