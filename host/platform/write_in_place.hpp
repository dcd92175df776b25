#pragma once
// Rewriting a file where it is, for a file whose owner, group or attributes a replacement could
// not keep: the file stays the same file, with every name, owner and attribute it has.

#include <string>
#include <string_view>

#include "platform/file_status.hpp"
#include "util/result.hpp"

namespace quillmere::platform {

// Writes bytes over the file at path and cuts it to their length, then flushes it to the disk.
// Only the file that `expected` describes is written (a link, or another file put there since,
// fails with the text of ESTALE). When the writing fails, the old bytes are put back if they
// could be read first. Fails with the system error text.
Result<void> write_in_place(const std::string& path, const FileStatus& expected, std::string_view bytes);

}  // namespace quillmere::platform
