#pragma once
// Handing the launch file to the page.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "documents/opened_file_state.hpp"
#include "util/result.hpp"

namespace quillmere::documents {

// The stored launch path on the first call that finds one, and nothing on every later call; it
// never fails. A poisoned state is a programming error and panics.
Result<std::optional<std::string>> get_opened_file(OpenedFileState& state);

// The folder the program was started in (the process never changes its current folder), or ""
// when it cannot be told, for example because it has been removed.
std::string start_folder();

// A path named on the command line as the page gets it: a relative one joined with the folder the
// program was started in ("" when that is unknown: then it stays as typed), because the page cannot
// know that folder and a save needs an absolute path. Nothing is resolved: "." and links stay.
std::string absolute_launch_path(std::string_view argument, std::string_view start_folder);

// The process arguments for get_launch_args: the program as named, options (a leading "-") as
// typed, and every other argument, which names a file, in its absolute form.
std::vector<std::string> launch_arguments_for_page(std::vector<std::string> arguments, std::string_view start_folder);

}  // namespace quillmere::documents
