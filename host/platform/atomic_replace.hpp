#pragma once
// Moving a finished file onto its destination in one step.

#include <string>

#include "util/result.hpp"

namespace quillmere::platform {

// rename(2) of source onto destination (replacing it when it exists; both in `folder`), then
// fsync(2) of that folder so the move is on the disk. Fails with the system error text of the
// rename only: once it has happened the destination holds the new file, and a folder that cannot
// be opened (one the user may write into but not list) or synced only leaves the move to the
// file system's own write-back, which keeps either the old name or the new one.
Result<void> replace_file_atomically(const std::string& source, const std::string& destination,
                                     const std::string& folder);

}  // namespace quillmere::platform
