#pragma once
// SHA-256 of a byte sequence, which tells the program's own save apart from an outside change.

#include <string_view>

#include "documents/watcher_control.hpp"

namespace quillmere::documents {

Sha256Digest sha256_digest(std::string_view bytes);

}  // namespace quillmere::documents
