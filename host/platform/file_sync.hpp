#pragma once
// Flushing a file's data and metadata to the disk.

#include <string>

#include "util/result.hpp"

namespace quillmere::platform {

// fsync(2) of an open file; fails with the system error text.
Result<void> sync_file(int file_descriptor);

// fsync(2) of a folder, which makes the entries created or renamed in it durable.
Result<void> sync_folder(const std::string& folder);

}  // namespace quillmere::platform
