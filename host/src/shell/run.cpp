/*
 * Starts the host. It first routes panics, GLib fatal messages and uncaught exceptions to the
 * start-up log. It then refuses to start, with a logged fatal box, when the kernel version check
 * or the web runtime check fails. After that it creates the two shared states and registers them,
 * the components, dispatch_command and setup_app on a HostAppBuilder. It builds the AppContext on
 * a dedicated thread and then runs the event loop. The hooks are installed before any check, so
 * every later failure leaves a log entry.
 */
#include "shell/run.hpp"

#include <glib.h>
#include <pthread.h>

#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string_view>

#include "config/app_config.hpp"
#include "documents/opened_file_state.hpp"
#include "documents/watcher_control.hpp"
#include "framework/dialog_component.hpp"
#include "framework/host_app_builder.hpp"
#include "framework/panic_edge.hpp"
#include "framework/url_launcher_component.hpp"
#include "platform/os_version.hpp"
#include "platform/web_runtime.hpp"
#include "shell/dispatch_command.hpp"
#include "shell/setup_app.hpp"
#include "shell/startup_log.hpp"

namespace quillmere::shell {
namespace {

constexpr unsigned LOWEST_KERNEL_MAJOR = 4;
// 8 * 1024 * 1024 = 8,388,608 bytes, the stack size requested for the app-context thread.
constexpr size_t APP_CONTEXT_STACK_BYTES = 8 * 1024 * 1024;

constexpr char VERSION_MESSAGE[] = "Quillmere 仅支持 Windows 10 或 Windows 11 的 64 位系统。";
constexpr char RUNTIME_MESSAGE[] =
    "检测到 Microsoft Edge WebView2 Runtime 未安装或不可用。请重新运行 Quillmere 安装包完成修复。";

// GLib's fatal errors (WebKit's when its web process cannot start, say) would end the process by
// a trap with nothing recorded; like a panic, each is logged and ends the process with the
// panic exit code. Other messages go where GLib sends them.
GLogWriterOutput write_glib_message(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
  // Only entries with the ERROR level or the FATAL flag are taken over here; the default writer
  // gets the rest.
  if ((level & (G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL)) == 0) return g_log_writer_default(level, fields, count, nullptr);
  std::string file, line, domain, message;
  for (gsize i = 0; i < count; ++i) {
    // In GLib's structured logging, a length of -1 marks a nul-terminated string value. Other
    // fields hold binary data and are skipped.
    if (fields[i].length != -1) continue;  // only text fields are of use here
    const std::string_view key = fields[i].key;
    std::string* slot = key == "CODE_FILE"     ? &file
                        : key == "CODE_LINE"   ? &line
                        : key == "GLIB_DOMAIN" ? &domain
                        : key == "MESSAGE"     ? &message
                                               : nullptr;
    if (slot) *slot = static_cast<const char*>(fields[i].value);
  }
  // With CODE_FILE "a.c" and CODE_LINE "12" the location is "a.c:12". With no CODE_FILE field, the
  // fixed phrase is used in its place.
  const std::string location = file.empty() ? "a fatal GLib message" : file + ":" + line;
  log_startup("未处理的启动错误：" + location + "\n" + (domain.empty() ? "" : domain + ": ") + message);
  framework::end_process(framework::panic_exit_code);
}

void install_panic_hook() {
  set_panic_hook(startup_panic_hook);
  g_log_set_writer_func(write_glib_message, nullptr, nullptr);
  // Anything else that escapes ends the process the way a panic does, after a log entry.
  std::set_terminate([] {
    log_startup("未处理的启动错误：uncaught exception");
    framework::end_process(framework::panic_exit_code);
  });
}

bool check_os_version() {
  auto major = platform::kernel_major_version();
  return major && *major >= LOWEST_KERNEL_MAJOR;
}

struct ContextThreadWork {
  framework::AppContext (*build)();
  std::optional<framework::AppContext> context;
  bool panicked = false;
};

// Builds the AppContext on a thread with an 8 MiB stack and waits for it.
framework::AppContext build_on_app_context_thread(framework::AppContext (*build)()) {
  // work lives on this thread's stack and the new thread writes into it. Only the join below makes
  // reading it afterwards valid.
  ContextThreadWork work{build, std::nullopt, false};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, APP_CONTEXT_STACK_BYTES);
  pthread_t thread;
  const int error = pthread_create(
      &thread, &attributes,
      [](void* data) -> void* {
        pthread_setname_np(pthread_self(), "app-context");
        auto* work = static_cast<ContextThreadWork*>(data);
        try {
          work->context = work->build();
        } catch (const Panic&) {
          work->panicked = true;
        }
        return nullptr;
      },
      &work);
  pthread_attr_destroy(&attributes);
  // pthread_create returns the error number itself rather than setting errno, hence
  // strerror(error).
  if (error != 0)
    panic("failed to spawn the app-context thread with an 8 MiB stack: " + std::string(std::strerror(error)) +
          " (os error " + std::to_string(error) + ")");
  pthread_join(thread, nullptr);
  // An empty context without the panic flag is treated the same way as a panic.
  if (work.panicked || !work.context) {
    std::cerr << "the application context panicked while it was being created" << std::endl;
    framework::end_process(framework::panic_exit_code);
  }
  return std::move(*work.context);
}

}  // namespace

void run_with(framework::AppContext (*build_app_context)()) {
  install_panic_hook();
  if (!check_os_version()) {
    show_fatal_startup_error(VERSION_MESSAGE);
    return;
  }
  if (!platform::is_web_runtime_installed(platform::web_process_helper_path())) {
    show_fatal_startup_error(RUNTIME_MESSAGE);
    return;
  }
  // Commands fetch these by type through shared_state<T>().
  auto watcher_control = std::make_shared<documents::WatcherControl>();
  auto opened_file = std::make_shared<documents::OpenedFileState>();

  framework::HostAppBuilder builder;
  builder.add_component(std::make_unique<framework::UrlLauncherComponent>(true))
      .add_component(std::make_unique<framework::DialogComponent>("Quillmere"))
      .share_state(watcher_control)
      .share_state(opened_file)
      .set_command_dispatcher(dispatch_command)
      .set_setup_step(setup_app);

  // The AppContext is fully built, and its thread joined, before build_app sees it. A HostError
  // becomes a logged fatal box instead of a window.
  auto built = builder.build_app(build_on_app_context_thread(build_app_context));
  if (auto* error = std::get_if<framework::HostError>(&built)) {
    show_fatal_startup_error("创建程序窗口失败：" + error->display_text);
    return;
  }
  try {
    std::get<framework::HostApp>(built).run_event_loop();
  } catch (const Panic&) {
    framework::end_process(framework::panic_exit_code);
  }
}

// The production entry point: the same sequence, run with the application's own build_app_context.
void run() { run_with(build_app_context); }

}  // namespace quillmere::shell
