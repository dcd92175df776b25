#include "documents/watch.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <future>

#include "documents/save_markdown_file.hpp"
#include "documents/watched_file.hpp"
#include "util/json_writer.hpp"
#include "util/panic.hpp"
#include "watch_test_support.hpp"

namespace quillmere::documents {
namespace {

using namespace std::chrono_literals;
using platform::WatchReport;
using test_support::DeliveryLog;
using test_support::TemporaryFolder;
using test_support::write_file;

struct SentEvent {
  std::string name;
  std::string payload;
};

using Events = std::vector<SentEvent>;

// Writes a new file beside the target and renames it over, as many editors save: the target holds
// the old or the new bytes at every moment.
void replace_file(const std::string& path, const std::string& content) {
  const std::string fresh = path + ".outside-tmp";
  write_file(fresh, content);
  std::rename(fresh.c_str(), path.c_str());
}

class Watch : public ::testing::Test {
 protected:
  TemporaryFolder folder;
  const std::string file = folder / "note.md";
  // Like the app's, the control outlives every watch thread, which may finish a report after a test.
  WatcherControl& control = *new WatcherControl;
  std::shared_ptr<DeliveryLog<SentEvent>> events = std::make_shared<DeliveryLog<SentEvent>>();
  // The reports that the observed watch has finished handling, in order.
  std::shared_ptr<DeliveryLog<WatchReport>> handled = std::make_shared<DeliveryLog<WatchReport>>();
  int sentinels = 0;

  void SetUp() override { write_file(file, "first"); }
  // Not stop_watching_file: a test may leave the lock poisoned on purpose.
  void TearDown() override { control.lock()->watcher.reset(); }

  EventSender sender() {
    return [events = events](const std::string& name, const std::string& payload) {
      events->add({name, payload});
    };
  }

  void start(const std::string& page_path) {
    Result<void> started = start_watching_file(page_path, sender(), control);
    ASSERT_TRUE(started.ok()) << started.error();
  }

  // Starts the watch, then puts in a watcher with the same handler that also logs each report once
  // it is handled, so that a test can tell when every earlier change has been through the handler.
  void start_observed(const std::string& page_path) {
    start(page_path);
    WatchHandlerState state{sender(), *control.lock()->watched_path, page_path, &control};
    auto watcher = std::move(platform::FolderWatcher::create([state, handled = handled](const WatchReport& report) {
                     on_watch_event(state, report);
                     handled->add(report);
                   })).value();
    ASSERT_TRUE(watcher->watch(folder.path()).ok());
    control.lock()->watcher = std::move(watcher);
  }

  // Changes a file that nobody watches and waits until the handler is through with it: by then every
  // report of the changes made before it has been handled.
  void wait_until_handled_so_far() {
    const std::string sentinel = folder / ("sentinel-" + std::to_string(++sentinels) + ".txt");
    write_file(sentinel, "");
    ASSERT_TRUE(handled->wait_until([&](const std::vector<WatchReport>& reports) {
      return std::any_of(reports.begin(), reports.end(), [&](const WatchReport& r) { return r.path == sentinel; });
    }));
  }

  // Puts the file back for the next case without the last case's watch seeing it: a handler of an
  // old watch that is still busy shares the record with the new watch and may end it.
  void restore_file() {
    stop_watching_file(control);
    write_file(file, "first");
    events = std::make_shared<DeliveryLog<SentEvent>>();
  }

  bool wait_for_events(std::size_t count) {
    return events->wait_until([count](const Events& sent) { return sent.size() >= count; });
  }

  void save(const std::string& content) {
    Result<void> saved = save_markdown_file(file, content, control);
    ASSERT_TRUE(saved.ok()) << saved.error();
  }

  bool record_is_armed() {
    auto guard = control.lock();
    return guard->pending_save_path && guard->suppress_until && guard->expected_hash;
  }
};

TEST_F(Watch, an_outside_write_sends_file_changed_with_the_page_path_text_as_given) {
  std::filesystem::create_symlink(file, folder / "link.md");
  struct Case {
    const char* name;
    std::string page_path;
  };
  const Case cases[] = {
      {"canonical", file},
      {"with ./ inside", folder.path() + "/./note.md"},
      {"through a symbolic link", folder / "link.md"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events = std::make_shared<DeliveryLog<SentEvent>>();
    start(c.page_path);
    write_file(file, std::string("changed by another program: ") + c.name);
    ASSERT_TRUE(wait_for_events(1));
    for (const auto& event : events->entries()) {
      EXPECT_EQ(event.name, "file-changed");
      EXPECT_EQ(event.payload, json::string_value(c.page_path));
    }
  }
}

TEST_F(Watch, the_programs_own_save_of_the_watched_file_sends_nothing) {
  start_observed(file);
  save("saved by the program");
  wait_until_handled_so_far();
  EXPECT_TRUE(events->entries().empty());

  // A later save replaces the record with its own digest and is held back as well.
  save("saved again inside the window");
  wait_until_handled_so_far();
  EXPECT_TRUE(events->entries().empty());
  EXPECT_TRUE(record_is_armed());
}

TEST_F(Watch, inside_the_window_the_saved_bytes_are_held_back_and_other_content_ends_the_record) {
  start_observed(file);
  save("saved");

  replace_file(file, "saved");
  wait_until_handled_so_far();
  EXPECT_TRUE(events->entries().empty());
  EXPECT_TRUE(record_is_armed());

  replace_file(file, "other");
  ASSERT_TRUE(wait_for_events(1));
  EXPECT_FALSE(record_is_armed());

  // With the record gone, even the saved bytes are reported again.
  events = std::make_shared<DeliveryLog<SentEvent>>();
  start_observed(file);
  replace_file(file, "saved");
  EXPECT_TRUE(wait_for_events(1));
}

TEST_F(Watch, after_the_window_a_change_is_reported_although_the_content_is_the_saved_one) {
  start_observed(file);
  save("saved");
  control.lock()->suppress_until = std::chrono::steady_clock::now() - 1ms;

  chmod(file.c_str(), 0600);  // another program changes only an attribute
  ASSERT_TRUE(wait_for_events(1));
  EXPECT_TRUE(record_is_armed()) << "a record whose window is over stays stored";
}

TEST_F(Watch, changes_that_send_nothing) {
  std::filesystem::create_directory(folder / "sub");
  struct Case {
    const char* name;
    bool after_own_save;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"the file deleted", false, [&] { std::remove(file.c_str()); }},
      {"another file of the folder", false, [&] { write_file(folder / "other.md", "x"); }},
      {"a file inside a subfolder", false, [&] { write_file(folder / "sub/note.md", "x"); }},
      {"moved away right after an own save", true,
       [&] { std::rename(file.c_str(), (folder / "moved.md").c_str()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restore_file();
    start_observed(file);
    if (c.after_own_save) save("saved");
    c.change();
    wait_until_handled_so_far();
    EXPECT_TRUE(events->entries().empty());
  }
}

TEST_F(Watch, a_rename_away_or_a_new_file_renamed_over_sends_one_event) {
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"moved away", [&] { std::rename(file.c_str(), (folder / "moved.md").c_str()); }},
      {"replaced by a renamed new file", [&] { replace_file(file, "written elsewhere"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restore_file();
    start_observed(file);
    c.change();
    wait_until_handled_so_far();
    EXPECT_EQ(events->entries().size(), 1u);
  }
}

// A pipe moved over the watched file right after an own save once stopped the handler in open()
// while it held the lock that every save and watch command takes, and so froze the window; a
// device was read like a file.
TEST_F(Watch, a_pipe_or_a_device_moved_over_the_file_after_an_own_save_leaves_the_commands_answering) {
  struct Case {
    const char* name;
    std::function<int(const char*)> make;
  };
  const Case cases[] = {
      {"a pipe", [](const char* path) { return mkfifo(path, 0600); }},
      {"a character device like /dev/null", [](const char* path) { return mknod(path, S_IFCHR | 0600, makedev(1, 3)); }},
  };
  const std::string other = folder / "other.md";
  write_file(other, "other");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restore_file();
    start_observed(file);
    save("saved");
    const std::string odd = folder / "odd";
    if (c.make(odd.c_str()) != 0) {
      std::fprintf(stderr, "skipped %s: %s\n", c.name, std::strerror(errno));  // mknod needs root
      continue;
    }
    ASSERT_EQ(std::rename(odd.c_str(), file.c_str()), 0);
    // Neither is read: the handler gets through the report at once and, inside the window, a file
    // it cannot read holds the event back.
    wait_until_handled_so_far();
    EXPECT_TRUE(events->entries().empty());
    EXPECT_TRUE(record_is_armed());
    auto commands = std::async(std::launch::async, [&] {
      stop_watching_file(control);
      return start_watching_file(other, sender(), control).ok() && save_markdown_file(other, "x", control).ok();
    });
    const bool answered = commands.wait_for(test_support::DELIVERY_TIMEOUT) == std::future_status::ready;
    // A handler still waiting in open() for a writer is let go, so that a failure cannot hang.
    if (const int writer = open(file.c_str(), O_WRONLY | O_NONBLOCK); writer >= 0) close(writer);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(commands.get());
    stop_watching_file(control);
    std::remove(file.c_str());
  }
}

TEST_F(Watch, a_refused_start_keeps_the_watch_and_a_new_start_clears_the_record) {
  write_file(folder / "notes.txt", "");
  start_observed(file);
  save("saved");

  Result<void> refused = start_watching_file(folder / "notes.txt", sender(), control);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Invalid file extension: txt. Only markdown files are allowed.");
  EXPECT_TRUE(record_is_armed());
  EXPECT_EQ(control.lock()->watched_path, file);
  write_file(file, "still watched");
  ASSERT_TRUE(wait_for_events(1));

  events = std::make_shared<DeliveryLog<SentEvent>>();
  save("saved");
  start(file);
  EXPECT_FALSE(record_is_armed());
  replace_file(file, "saved");
  EXPECT_TRUE(wait_for_events(1));
}

TEST_F(Watch, stopping_clears_every_field_and_is_fine_with_nothing_watched) {
  stop_watching_file(control);
  start(file);
  save("saved");
  stop_watching_file(control);
  auto guard = control.lock();
  EXPECT_FALSE(guard->watcher || guard->watched_path || guard->pending_save_path || guard->suppress_until ||
               guard->expected_hash);
}

TEST_F(Watch, a_poisoned_lock_panics_the_commands_and_lets_the_handler_report_without_the_check) {
  start_observed(file);
  save("saved");
  control.poison();

  EXPECT_THROW((void)start_watching_file(file, sender(), control), Panic);
  EXPECT_THROW(stop_watching_file(control), Panic);
  replace_file(file, "saved");
  EXPECT_TRUE(wait_for_events(1));
}

TEST_F(Watch, an_error_report_writes_one_line_to_standard_error_and_sends_nothing) {
  const WatchHandlerState state{sender(), file, file, &control};
  ::testing::internal::CaptureStderr();
  on_watch_event(state, {platform::WatchReportKind::error, "", "event queue overflowed; changes were lost (/x)"});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Watch error: event queue overflowed; changes were lost (/x)\n");
  EXPECT_TRUE(events->entries().empty());
}

}  // namespace
}  // namespace quillmere::documents

namespace quillmere::documents {
namespace {

std::string read_back(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A shell's `printf 'saved text\n' > note.md` truncates the file, is reported while it is empty,
// then writes. The empty file in between says nothing of what the writer writes.
TEST_F(Watch, inside_the_window_a_rewrite_in_place_is_judged_by_what_the_writer_leaves) {
  struct Case {
    const char* name;
    std::string written;
    bool reported;
  };
  const Case cases[] = {
      {"the saved bytes again", "saved text\n", false},
      {"other bytes", "other text\n", true},
      {"nothing: the file emptied", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restore_file();
    start_observed(file);
    save("saved text\n");
    wait_until_handled_so_far();  // the save's own reports, its close included, are through
    const int writer = open(file.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(writer, 0);
    wait_until_handled_so_far();  // the report of the truncation has read the empty file
    ASSERT_EQ(write(writer, c.written.data(), c.written.size()), static_cast<ssize_t>(c.written.size()));
    close(writer);
    wait_until_handled_so_far();
    EXPECT_EQ(!events->entries().empty(), c.reported);
    EXPECT_EQ(record_is_armed(), !c.reported);
  }
}

// In a folder that others may write, the file can be swapped for a link to a file elsewhere; the
// watch reports it, is not moved there by a start on its path, and no save goes through it until
// the watch is started anew (the user's word).
TEST_F(Watch, a_link_swapped_in_for_the_file_is_reported_and_neither_followed_nor_saved_through) {
  TemporaryFolder elsewhere;
  const std::string victim = elsewhere / "important.md";
  write_file(victim, "saved");  // the very bytes of the save, which hold back nothing here
  start_observed(file);
  save("saved");
  const std::string link = folder / "swap.tmp";
  std::filesystem::create_symlink(victim, link);
  ASSERT_EQ(std::rename(link.c_str(), file.c_str()), 0);
  ASSERT_TRUE(wait_for_events(1));

  Result<void> restarted = start_watching_file(file, sender(), control);
  ASSERT_FALSE(restarted.ok());
  EXPECT_EQ(restarted.error(), PATH_LEADS_ELSEWHERE);
  EXPECT_EQ(*control.lock()->watched_path, folder / "note.md") << "the running watch stays";
  Result<void> saved = save_markdown_file(file, "the user's notes", control);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), PATH_LEADS_ELSEWHERE);
  EXPECT_EQ(read_back(victim), "saved");

  // A save under the link's target's own name is a save of that file, as the user chose it.
  EXPECT_TRUE(save_markdown_file(victim, "chosen", control).ok());
  stop_watching_file(control);
  start(file);
  EXPECT_TRUE(save_markdown_file(file, "the user's word", control).ok());
  EXPECT_EQ(read_back(victim), "the user's word");
}

// Another program's save by a renamed new file is the document from then on: the next save goes
// through. A second name of another file put in its place is not.
TEST_F(Watch, a_file_renamed_over_the_watched_one_is_followed_but_another_file_linked_in_is_not) {
  start_observed(file);
  replace_file(file, "written elsewhere");
  ASSERT_TRUE(wait_for_events(1));
  EXPECT_TRUE(save_markdown_file(file, "saved over it", control).ok());

  TemporaryFolder elsewhere;
  const std::string victim = elsewhere / "important.md";
  write_file(victim, "keep");
  const std::string second_name = folder / "second-name.tmp";
  ASSERT_EQ(link(victim.c_str(), second_name.c_str()), 0);
  ASSERT_EQ(std::rename(second_name.c_str(), file.c_str()), 0);
  wait_until_handled_so_far();
  Result<void> saved = save_markdown_file(file, "not into it", control);
  EXPECT_EQ(saved.ok() ? "saved" : saved.error(), PATH_LEADS_ELSEWHERE);
  EXPECT_EQ(read_back(victim), "keep");
}

}  // namespace
}  // namespace quillmere::documents
