#pragma once
// The setup step: the window fallback and the launch file.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "documents/opened_file_state.hpp"
#include "framework/host_app_handle.hpp"

namespace quillmere::shell {

inline constexpr char FALLBACK_LOG_MESSAGE[] = "首屏未在 10 秒内就绪，使用窗口显示兜底。";

// Starts the fallback thread, then stores the launch file in OpenedFileState.
void setup_app(const framework::HostAppHandle& app);

// The first argument after the program that is UTF-8 text and ends with a Markdown ending, byte
// for byte; an argument in another encoding could reach the page only with its bytes replaced.
std::optional<std::string> pick_launch_file(const std::vector<std::string>& arguments);

// Stores the picked launch file, a relative one joined with `start_folder`.
void store_launch_file(documents::OpenedFileState& state, const std::vector<std::string>& arguments,
                       std::string_view start_folder);

// Body of the fallback thread: after the delay, shows the main window if it is still hidden.
void show_main_window_fallback(framework::HostAppHandle app, std::chrono::milliseconds delay);

}  // namespace quillmere::shell
