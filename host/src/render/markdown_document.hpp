#pragma once
// Opening a Markdown document: its text as read and its rendered HTML with vetted images.

#include <string>
#include <string_view>

#include "util/result.hpp"

namespace quillmere::render {

struct MarkdownDocument {
  std::string raw;   // the file's text exactly as read
  std::string html;  // rendered, image sources vetted against the document's folder
};

// Validates the path, reads the file, renders it and vets its images; path and reading failures
// are their own messages, unchanged.
Result<MarkdownDocument> read_markdown_document(std::string_view file_path);

// The html of read_markdown_document alone, or the same message.
Result<std::string> read_markdown_file(std::string_view file_path);

}  // namespace quillmere::render
