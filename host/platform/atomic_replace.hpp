#pragma once
// Moving a finished file onto its destination in one step.

#include <string>

#include "util/result.hpp"

namespace quillmere::platform {

// rename(2) of source onto destination (replacing it when it exists; both in `folder`), then
// fsync(2) of that folder, so the move is on the disk when this returns. Fails with the system
// error text of whichever call failed.
Result<void> replace_file_atomically(const std::string& source, const std::string& destination,
                                     const std::string& folder);

}  // namespace quillmere::platform
