/*
 * Maps a command name from the page to its handler and sends back that handler's reply.
 * dispatch_command scans command_table for the exact name. answer then builds CommandArguments
 * from the call's payload and runs the handler with a CommandContext holding those arguments and
 * the app handle. It turns the CommandResult into exactly one reject or resolve on call.reply.
 * Each handler reads its arguments in order, and the first missing or ill-typed one ends the call
 * with its failure before any work is done. Handlers reach WatcherControl and OpenedFileState
 * through app.shared_state; these are the same objects that run.cpp registers with share_state.
 */
#include "shell/dispatch_command.hpp"

#include <array>
#include <string_view>

#include "documents/default_handler.hpp"
#include "documents/export_html.hpp"
#include "documents/export_to_file.hpp"
#include "documents/launch_file.hpp"
#include "documents/open_external_url.hpp"
#include "documents/path_policy.hpp"
#include "documents/save_markdown_file.hpp"
#include "documents/temp_html_page.hpp"
#include "documents/text_file.hpp"
#include "documents/watch.hpp"
#include "framework/spawn_task.hpp"
#include "platform/command_line.hpp"
#include "render/markdown_document.hpp"
#include "render/parse_markdown.hpp"
#include "shell/command_arguments.hpp"
#include "shell/command_reply.hpp"

namespace quillmere::shell {
namespace {

using framework::CommandCall;

// Lives only for one handler call. Both members are references into the call, so a context never
// outlives answer's lambda.
struct CommandContext {
  CommandArguments& args;
  const framework::HostAppHandle& app;
};

CommandResult read_markdown_document(CommandContext& c) {
  auto file_path = c.args.text("filePath");
  if (!file_path) return file_path.failure();
  auto document = render::read_markdown_document(file_path.value());
  if (!document) return document.failure();
  // When both texts are valid UTF-8 they travel as members beside the body "{}". Otherwise they
  // are written into one JSON object text.
  return reply_markdown_document(std::move(document.value().raw), std::move(document.value().html));
}

CommandResult read_markdown_file(CommandContext& c) {
  auto file_path = c.args.text("filePath");
  if (!file_path) return file_path.failure();
  return reply_text_unless_failed(render::read_markdown_file(file_path.value()));
}

CommandResult parse_markdown(CommandContext& c) {
  auto markdown_content = c.args.text("markdownContent");
  if (!markdown_content) return markdown_content.failure();
  return reply_text(render::parse_markdown(markdown_content.value()));
}

CommandResult read_file_content(CommandContext& c) {
  auto file_path = c.args.text("filePath");
  if (!file_path) return file_path.failure();
  // Unlike read_markdown_file, this reads only the canonical path that validate_markdown_path
  // returns. A refused path is answered with that check's failure.
  auto canonical = documents::validate_markdown_path(file_path.value());
  if (!canonical) return canonical.failure();
  return reply_text_unless_failed(documents::read_text_file(canonical.value()));
}

CommandResult save_markdown_file(CommandContext& c) {
  auto file_path = c.args.text("filePath");
  if (!file_path) return file_path.failure();
  auto markdown_content = c.args.text("markdownContent");
  if (!markdown_content) return markdown_content.failure();
  // This is the same WatcherControl that start_watching_file and stop_watching_file use, and it is
  // handed to the save.
  auto watcher_state = c.app.shared_state<documents::WatcherControl>();
  return reply_null_unless_failed(documents::save_markdown_file(std::string(file_path.value()),
                                                                std::string(markdown_content.value()), *watcher_state));
}

CommandResult get_opened_file(CommandContext& c) {
  auto state = c.app.shared_state<documents::OpenedFileState>();
  // The page gets null when no launch file was stored. store_launch_file in setup_app is what
  // fills this state.
  auto path = documents::get_opened_file(*state);
  if (!path) return path.failure();
  return reply_optional_text(path.value());
}

CommandResult get_launch_args(CommandContext&) {
  return reply_text_list(
      documents::launch_arguments_for_page(platform::command_line_arguments(), documents::start_folder()));
}

CommandResult start_watching_file(CommandContext& c) {
  auto file_path = c.args.text("filePath");
  if (!file_path) return file_path.failure();
  auto watcher_state = c.app.shared_state<documents::WatcherControl>();
  // Captures a copy of the app handle, not the context, so the watcher can still emit events after
  // this handler has returned.
  documents::EventSender send = [app = c.app](const std::string& name, const std::string& payload) {
    app.emit_event(name, payload);
  };
  return reply_null_unless_failed(documents::start_watching_file(std::string(file_path.value()), send, *watcher_state));
}

CommandResult stop_watching_file(CommandContext& c) {
  // Has no failure path: the page always gets null.
  documents::stop_watching_file(*c.app.shared_state<documents::WatcherControl>());
  return reply_null();
}

CommandResult export_html(CommandContext& c) {
  // content is read before title, so a call missing both reports content's failure.
  auto content = c.args.text("content");
  if (!content) return content.failure();
  auto title = c.args.text("title");
  if (!title) return title.failure();
  return reply_text(documents::export_html(content.value(), title.value()));
}

CommandResult export_html_file(CommandContext& c) {
  auto file_path = c.args.text("filePath");
  if (!file_path) return file_path.failure();
  auto html_content = c.args.text("htmlContent");
  if (!html_content) return html_content.failure();
  return reply_null_unless_failed(
      documents::export_html_file(std::string(file_path.value()), std::string(html_content.value())));
}

CommandResult export_docx_file(CommandContext& c) {
  auto file_path = c.args.text("filePath");
  if (!file_path) return file_path.failure();
  auto docx_bytes = c.args.byte_list("docxBytes");
  if (!docx_bytes) return docx_bytes.failure();
  return reply_null_unless_failed(
      documents::export_docx_file(std::string(file_path.value()), std::move(docx_bytes).value()));
}

CommandResult open_external_url(CommandContext& c) {
  auto url = c.args.text("url");
  if (!url) return url.failure();
  return reply_null_unless_failed(documents::open_external_url(url.value(), documents::launch_default_handler));
}

// Runs on a worker thread, in the task that dispatch_command starts.
CommandResult save_temp_html_and_open(CommandContext& c) {
  auto html_content = c.args.text("htmlContent");
  if (!html_content) return html_content.failure();
  return reply_null_unless_failed(
      documents::save_temp_html_and_open(html_content.value(), documents::launch_html_handler));
}

CommandResult greet(CommandContext& c) {
  auto name = c.args.text("name");
  if (!name) return name.failure();
  std::string sentence = "Hello, ";
  // For the name "World" the reply is the text "Hello, World! Quillmere is ready."
  sentence.append(name.value()).append("! Quillmere is ready.");
  return reply_text(std::move(sentence));
}

struct CommandEntry {
  std::string_view name;
  CommandResult (*run)(CommandContext&);
  // Taken whole into a task on the worker pool: dispatch_command returns before it runs.
  bool is_task = false;
};

// Names must be unique, because dispatch_command stops at the first match. Only
// save_temp_html_and_open is marked as a task.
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
    CommandEntry{"export_html", export_html},
    CommandEntry{"export_html_file", export_html_file},
    CommandEntry{"export_docx_file", export_docx_file},
    CommandEntry{"open_external_url", open_external_url},
    CommandEntry{"save_temp_html_and_open", save_temp_html_and_open, true},
    CommandEntry{"greet", greet},
};

// Takes the arguments, runs the command and answers the call once.
void answer(const CommandEntry& entry, const CommandCall& call) {
  // The arguments and context are scoped to this lambda, so they are destroyed before any reply
  // goes out. The ReplyValue owns its strings.
  CommandResult result = [&] {
    CommandArguments args(entry.name, call.payload);
    CommandContext context{args, call.app};
    return entry.run(context);
  }();
  if (!result) {
    call.reply.reject(result.error());
    return;
  }
  ReplyValue value = std::move(result).value();
  // Members are tested first. A member reply has body "{}" and is_text false, so without this test
  // the page would get resolve("{}") and lose both texts.
  if (!value.members.empty())
    call.reply.resolve_members(value.body, value.members);
  else if (value.is_text)
    call.reply.resolve_text(std::move(value.body));
  else
    call.reply.resolve(std::move(value.body));
}

}  // namespace

bool dispatch_command(CommandCall call) {
  for (const auto& entry : command_table) {
    // An exact, case-sensitive comparison, made in a linear scan over the 15 entries.
    if (entry.name != call.name) continue;
    // The task owns the moved call. entry is taken by reference, and that reference stays valid
    // because it points into command_table, a namespace-scope constant that lives for the whole
    // program.
    if (entry.is_task)
      framework::spawn_task([&entry, call = std::move(call)] { answer(entry, call); });
    else
      answer(entry, call);
    return true;
  }
  return false;
}

}  // namespace quillmere::shell
