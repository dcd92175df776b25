// A save killed at any moment leaves the destination with the old bytes or the new ones, whole.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>

#include "document_test_files.hpp"
#include "documents/safe_save.hpp"
#include "safe_save_kill_contents.hpp"

// The environment passed on to the spawned saving child.
extern char** environ;

namespace quillmere::documents {
namespace {

using documents_test::kill_test_content;
using documents_test::read_file;
using documents_test::temporary_files_of;
using documents_test::TemporaryFolder;
using documents_test::write_file;

// Number of spawn-and-kill rounds, each killed after a random delay.
constexpr int kRounds = 300;

// The saving child, with the read end of its standard output.
struct SavingChild {
  // A pid of -1 means the child could not be started.
  pid_t pid = -1;
  // Read end of the pipe on the child's standard output; -1 if the pipe could not be made.
  int output = -1;
};

// Starts SAFE_SAVE_LOOP on the target, with its standard output on the pipe's write end and the
// read end closed in the child.
SavingChild start_saving_child(const std::string& target) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  std::string program = SAFE_SAVE_LOOP;
  std::string argument = target;
  char* argv[] = {program.data(), argument.data(), nullptr};
  SavingChild child;
  // On a failed spawn the pid is set back to -1, which the test's ASSERT_GT catches.
  if (posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv, environ) != 0) child.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end, so a read returns end of file once the child is gone.
  close(pipe_ends[1]);
  child.output = pipe_ends[0];
  return child;
}

// How long one save takes here, so that the kills spread over a few saves on a slow disk too.
std::chrono::microseconds time_of_one_save(const std::string& target) {
  // Four saves alternating the two contents, averaged, with a floor of 200 microseconds so that
  // very fast saves still spread the kills.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 4; ++i) (void)safe_save(target, kill_test_content(i % 2));
  const auto each = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start) / 4;
  return std::max(each, std::chrono::microseconds(200));
}

TEST(SafeSaveKill, killed_saves_leave_old_or_new_bytes_whole_and_later_saves_remove_their_temporary_files) {
  // The seed comes from the clock and is printed through SCOPED_TRACE, so a failing run can be
  // replayed with the same delays.
  const unsigned seed = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  SCOPED_TRACE("random seed " + std::to_string(seed));
  std::mt19937 random(seed);

  TemporaryFolder folder;
  const std::string target = folder / "doc.md";
  const std::string old_bytes = kill_test_content(0);
  const std::string new_bytes = kill_test_content(1);
  const std::chrono::microseconds save_time = time_of_one_save(target);
  // Delays span up to two saves, so kills land both inside saves and between them.
  std::uniform_int_distribution<long> delay(0, 2 * save_time.count());
  // The timing saves left the new content in place, so the old content is written back before the
  // rounds.
  write_file(target, old_bytes);

  bool saw_old = false;
  bool saw_new = false;
  std::size_t leftovers = 0;
  bool saw_leftover = false;
  for (int round = 0; round < kRounds; ++round) {
    const SavingChild child = start_saving_child(target);
    ASSERT_GT(child.pid, 0);
    char started = 0;
    // Waiting for one byte from the child means the delay starts only once the child is running;
    // began is false if the child closed its output first.
    const bool began = read(child.output, &started, 1) == 1;
    close(child.output);
    usleep(static_cast<useconds_t>(delay(random)));
    kill(child.pid, SIGKILL);
    int status = 0;
    waitpid(child.pid, &status, 0);
    // The child must have died from the kill; a child that exited by itself makes the round
    // meaningless.
    ASSERT_TRUE(began && WIFSIGNALED(status)) << "round " << round << ": the saving child stopped by itself";

    const std::string now = read_file(target);
    // Any mixture or cut of the two contents would differ from both in length or bytes.
    ASSERT_TRUE(now == old_bytes || now == new_bytes) << "round " << round << ": " << now.size() << " bytes";
    saw_old = saw_old || now == old_bytes;
    saw_new = saw_new || now == new_bytes;
    // A killed save leaves its own file at most; the next save removes the earlier ones.
    const std::size_t left_now = temporary_files_of(folder.path(), "doc.md").size();
    // Each round may add at most one temporary file over the previous count, since later saves
    // remove earlier leftovers.
    ASSERT_LE(left_now, leftovers + 1) << "round " << round;
    leftovers = left_now;
    saw_leftover = saw_leftover || left_now > 0;
  }
  // Both contents seen means kills fell on both sides of a completed save.
  EXPECT_TRUE(saw_old && saw_new) << "no kill came between two different saves";
  // At least one leftover means at least one kill fell inside a save.
  EXPECT_TRUE(saw_leftover) << "no kill came in the middle of a save";

  // A save after all the kills succeeds and removes every leftover temporary file.
  ASSERT_TRUE(safe_save(target, "after the kills").ok());
  EXPECT_EQ(read_file(target), "after the kills");
  EXPECT_TRUE(temporary_files_of(folder.path(), "doc.md").empty());
}

}  // namespace
}  // namespace quillmere::documents
