#pragma once
// The document named on the command line, kept until the page takes it.

#include <optional>
#include <string>

#include "util/poisonable.hpp"

namespace quillmere::documents {

struct OpenedFileRecord {
  std::optional<std::string> path;  // exactly as typed on the command line
};

using OpenedFileState = Poisonable<OpenedFileRecord>;

}  // namespace quillmere::documents
