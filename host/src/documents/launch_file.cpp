#include "documents/launch_file.hpp"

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

}  // namespace quillmere::documents
