#include "shell/startup_log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "platform/app_data_folder.hpp"
#include "platform/error_box.hpp"
#include "platform/own_folder.hpp"

namespace quillmere::shell {
namespace {

std::string log_folder() {
  const std::string base = platform::local_app_data_folder();
  return (base.empty() ? std::string() : base + "/") + "Quillmere/logs";
}

long long seconds_since_1970() {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return seconds < 0 ? 0 : seconds;
}

}  // namespace

std::string startup_log_path() { return log_folder() + "/startup.log"; }

void log_startup(const std::string& message) {
  // Both folders are this user's own, and the log no link, so that in the temporary folder no
  // other user can read the entries or turn them to a file of theirs.
  const std::string folder = log_folder();
  const std::filesystem::path program_folder = std::filesystem::path(folder).parent_path();
  if (!platform::make_own_folder(program_folder.string()) || !platform::make_own_folder(folder)) return;
  const int fd = open(startup_log_path().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string entry = "[" + std::to_string(seconds_since_1970()) + "] " + message + "\n";
  // One write, so entries from several threads or processes do not interleave.
  [[maybe_unused]] ssize_t written = write(fd, entry.data(), entry.size());
  close(fd);
}

void startup_panic_hook(const Panic& panic) { log_startup("未处理的启动错误：" + panic.describe()); }

std::string fatal_box_text(const std::string& message) {
  return message + "\n\n请重新运行安装包进行修复。\n启动日志：%LOCALAPPDATA%\\Quillmere\\logs\\startup.log";
}

void show_fatal_startup_error(const std::string& message) {
  log_startup(message);
  platform::show_error_box("Quillmere 无法启动", fatal_box_text(message));
}

}  // namespace quillmere::shell
