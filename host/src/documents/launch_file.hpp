#pragma once
// Handing the launch file to the page.

#include <optional>
#include <string>

#include "documents/opened_file_state.hpp"
#include "util/result.hpp"

namespace quillmere::documents {

// The stored launch path on the first call that finds one, and nothing on every later call; it
// never fails. A poisoned state is a programming error and panics.
Result<std::optional<std::string>> get_opened_file(OpenedFileState& state);

}  // namespace quillmere::documents
