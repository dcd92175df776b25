#pragma once
// Writing a whole buffer to an open file.

#include <string_view>

#include "util/result.hpp"

namespace quillmere::platform {

// Calls write(2) until every byte is written; nothing at all for an empty buffer. Fails with the
// system error text, or with "failed to write whole buffer" when a write accepts no bytes.
Result<void> write_all(int file_descriptor, std::string_view bytes);

}  // namespace quillmere::platform
