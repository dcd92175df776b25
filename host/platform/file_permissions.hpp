#pragma once
// Permission bits: the attributes a saved file keeps, and the test for a file the user may not write.

#include <sys/types.h>

#include "platform/file_status.hpp"
#include "util/result.hpp"

namespace quillmere::platform {

// Whether the permission bits let this process's user write the file. The bits alone decide,
// also for root, so a file the user made read-only stays read-only for every save.
bool permission_bits_allow_writing(const FileStatus& status);

// fchmod(2) on an open file; fails with the system error text.
Result<void> set_permission_bits(int file_descriptor, mode_t permission_bits);

}  // namespace quillmere::platform
