#include "documents/launch_file.hpp"

#include "documents/path_parts.hpp"
#include "platform/current_directory.hpp"
#include "util/panic.hpp"

namespace quillmere::documents {
namespace {

template <class Action>
auto with_record(OpenedFileState& state, Action action) {
  OpenedFileState::Guard record = state.lock();
  if (record.poisoned()) panic("the launch-file state is poisoned");
  return action(*record);
}

}  // namespace

// Copied under one hold of the lock and cleared under a second; both run on the main thread,
// as the setup step that writes the path does, so nothing comes between them.
Result<std::optional<std::string>> get_opened_file(OpenedFileState& state) {
  std::optional<std::string> path = with_record(state, [](OpenedFileRecord& record) { return record.path; });
  if (path) with_record(state, [](OpenedFileRecord& record) { record.path.reset(); });
  return path;
}

std::string start_folder() {
  Result<std::string> folder = platform::current_directory();
  return folder ? folder.value() : std::string();
}

std::string absolute_launch_path(std::string_view argument, std::string_view start_folder) {
  if (argument.starts_with('/')) return std::string(argument);
  return join_path(start_folder, argument);
}

std::vector<std::string> launch_arguments_for_page(std::vector<std::string> arguments, std::string_view start_folder) {
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (!arguments[i].starts_with('-')) arguments[i] = absolute_launch_path(arguments[i], start_folder);
  }
  return arguments;
}

}  // namespace quillmere::documents
