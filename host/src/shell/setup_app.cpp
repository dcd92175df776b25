/*
 * Runs once as the host's setup step. It starts a detached thread that shows the main window after
 * 10 s if the page has not shown it yet. It then records the first Markdown argument of the
 * command line as the opened file that get_opened_file reports.
 */
#include "shell/setup_app.hpp"

#include <chrono>
#include <thread>

#include "documents/launch_file.hpp"
#include "documents/unicode_text.hpp"
#include "framework/panic_edge.hpp"
#include "platform/command_line.hpp"
#include "shell/startup_log.hpp"

namespace quillmere::shell {
namespace {

constexpr std::chrono::seconds FALLBACK_DELAY{10};

bool ends_with(const std::string& text, std::string_view suffix) {
  // Byte-wise and case-sensitive: "notes.md" matches ".md" (its size 8 is at least 3, and its last
  // three bytes are ".md"), but "NOTES.MD" does not.
  return text.size() >= suffix.size() && std::string_view(text).substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::optional<std::string> pick_launch_file(const std::vector<std::string>& arguments) {
  // Starts at 1 to skip the program itself. For {"quillmere", "-v", "a.md", "b.md"} the result is
  // "a.md".
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (!documents::is_valid_utf8(arguments[i])) continue;
    for (std::string_view ending : {".md", ".markdown", ".mdown", ".mkd"})
      if (ends_with(arguments[i], ending)) return arguments[i];
  }
  return std::nullopt;
}

void store_launch_file(documents::OpenedFileState& state, const std::vector<std::string>& arguments,
                       std::string_view start_folder) {
  auto path = pick_launch_file(arguments);
  if (!path) return;
  auto record = state.lock();
  // A poisoned lock panics instead of storing the path.
  if (record.poisoned()) panic("OpenedFileState lock poisoned");
  record->path = documents::absolute_launch_path(*path, start_folder);
}

void show_main_window_fallback(framework::HostAppHandle app, std::chrono::milliseconds delay) {
  std::this_thread::sleep_for(delay);
  auto window = app.find_window("main");
  if (!window) return;
  auto shown = window->is_shown();
  // Nothing is done when the window's state cannot be read or when the window is already shown.
  if (!shown || shown.value()) return;
  log_startup(FALLBACK_LOG_MESSAGE);
  [[maybe_unused]] auto made_visible = window->make_visible();
}

void setup_app(const framework::HostAppHandle& app) {
  try {
    // The thread takes its own copy of the handle, since it is detached and runs past setup_app's
    // return.
    std::thread([app] {
      framework::run_at_thread_edge([&] {
        show_main_window_fallback(app, std::chrono::duration_cast<std::chrono::milliseconds>(FALLBACK_DELAY));
      });
    }).detach();
  } catch (const std::system_error& error) {
    panic(std::string("failed to spawn the window fallback thread: ") + error.what());
  }
  store_launch_file(*app.shared_state<documents::OpenedFileState>(), platform::command_line_arguments(),
                    documents::start_folder());
}

}  // namespace quillmere::shell
