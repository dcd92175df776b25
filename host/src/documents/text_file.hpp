#pragma once
// Reading a Markdown document's text.

#include <string>

#include "util/result.hpp"

namespace quillmere::documents {

// The whole file as UTF-8 text, exactly as stored (a byte-order mark stays, line ends are kept),
// or the message saying why not. Files over MAX_MARKDOWN_BYTES are refused before any byte is read,
// and no more than one byte past it is ever read. The path is opened once without following a
// link at any step (a canonical path has none), and only a regular file is read.
Result<std::string> read_text_file(const std::string& path);

}  // namespace quillmere::documents
