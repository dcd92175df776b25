#include "shell/dispatch_command.hpp"

#include <array>
#include <string_view>

#include "documents/launch_file.hpp"
#include "documents/path_policy.hpp"
#include "documents/save_markdown_file.hpp"
#include "documents/text_file.hpp"
#include "documents/watch.hpp"
#include "platform/command_line.hpp"
#include "render/markdown_document.hpp"
#include "render/parse_markdown.hpp"
#include "shell/command_arguments.hpp"
#include "shell/command_reply.hpp"

namespace quillmere::shell {
namespace {

using framework::CommandCall;

struct CommandContext {
  CommandArguments& args;
  const framework::HostAppHandle& app;
};

CommandResult read_markdown_document(CommandContext& c) {
  auto file_path = c.args.text("filePath");
  if (!file_path) return file_path.failure();
  auto document = render::read_markdown_document(file_path.value());
  if (!document) return document.failure();
  return reply_markdown_document(document.value().raw, document.value().html);
}

CommandResult read_markdown_file(CommandContext& c) {
  auto file_path = c.args.text("filePath");
  if (!file_path) return file_path.failure();
  auto html = render::read_markdown_file(file_path.value());
  if (!html) return html.failure();
  return reply_text(html.value());
}

CommandResult parse_markdown(CommandContext& c) {
  auto markdown_content = c.args.text("markdownContent");
  if (!markdown_content) return markdown_content.failure();
  return reply_text(render::parse_markdown(markdown_content.value()));
}

CommandResult read_file_content(CommandContext& c) {
  auto file_path = c.args.text("filePath");
  if (!file_path) return file_path.failure();
  auto canonical = documents::validate_markdown_path(file_path.value());
  if (!canonical) return canonical.failure();
  auto text = documents::read_text_file(canonical.value());
  if (!text) return text.failure();
  return reply_text(text.value());
}

CommandResult save_markdown_file(CommandContext& c) {
  auto file_path = c.args.text("filePath");
  if (!file_path) return file_path.failure();
  auto markdown_content = c.args.text("markdownContent");
  if (!markdown_content) return markdown_content.failure();
  auto watcher_state = c.app.shared_state<documents::WatcherControl>();
  auto saved = documents::save_markdown_file(std::string(file_path.value()), std::string(markdown_content.value()), *watcher_state);
  if (!saved) return saved.failure();
  return reply_null();
}

CommandResult get_opened_file(CommandContext& c) {
  auto state = c.app.shared_state<documents::OpenedFileState>();
  auto path = documents::get_opened_file(*state);
  if (!path) return path.failure();
  return reply_optional_text(path.value());
}

CommandResult get_launch_args(CommandContext&) { return reply_text_list(platform::command_line_arguments()); }

CommandResult start_watching_file(CommandContext& c) {
  auto file_path = c.args.text("filePath");
  if (!file_path) return file_path.failure();
  auto watcher_state = c.app.shared_state<documents::WatcherControl>();
  documents::EventSender send = [app = c.app](const std::string& name, const std::string& payload) {
    app.emit_event(name, payload);
  };
  auto started = documents::start_watching_file(std::string(file_path.value()), send, *watcher_state);
  if (!started) return started.failure();
  return reply_null();
}

CommandResult stop_watching_file(CommandContext& c) {
  documents::stop_watching_file(*c.app.shared_state<documents::WatcherControl>());
  return reply_null();
}

CommandResult greet(CommandContext& c) {
  auto name = c.args.text("name");
  if (!name) return name.failure();
  std::string sentence = "Hello, ";
  sentence.append(name.value()).append("! Quillmere is ready.");
  return reply_text(sentence);
}

struct CommandEntry {
  std::string_view name;
  CommandResult (*run)(CommandContext&);
};

constexpr std::array command_table = {
    CommandEntry{"read_markdown_document", read_markdown_document},
    CommandEntry{"read_markdown_file", read_markdown_file},
    CommandEntry{"parse_markdown", parse_markdown},
    CommandEntry{"read_file_content", read_file_content},
    CommandEntry{"save_markdown_file", save_markdown_file},
    CommandEntry{"get_opened_file", get_opened_file},
    CommandEntry{"get_launch_args", get_launch_args},
    CommandEntry{"start_watching_file", start_watching_file},
    CommandEntry{"stop_watching_file", stop_watching_file},
    CommandEntry{"greet", greet},
};

}  // namespace

bool dispatch_command(CommandCall call) {
  for (const auto& entry : command_table) {
    if (entry.name != call.name) continue;
    CommandResult result = [&] {
      CommandArguments args(entry.name, call.payload);
      CommandContext context{args, call.app};
      return entry.run(context);
    }();
    if (result)
      call.reply.resolve(std::move(result).value());
    else
      call.reply.reject(result.error());
    return true;
  }
  return false;
}

}  // namespace quillmere::shell
