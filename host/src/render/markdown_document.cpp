/*
 * Opens a Markdown file for display. The path is validated, the file is read, and its text is
 * rendered to HTML. Image sources are then rewritten relative to the file's folder. Every failure
 * is returned as a Result rather than thrown.
 */
#include "render/markdown_document.hpp"

#include "documents/path_parts.hpp"
#include "documents/path_policy.hpp"
#include "documents/text_file.hpp"
#include "render/image_sources.hpp"
#include "render/parse_markdown.hpp"
#include "util/utf8_text.hpp"

namespace quillmere::render {
namespace {

std::string document_folder(std::string_view canonical_path) {
  // A path with no parent resolves against ".".
  return utf8::to_readable_text(documents::parent_path(canonical_path).value_or("."));
}

}  // namespace

Result<MarkdownDocument> read_markdown_document(std::string_view file_path) {
  auto canonical = documents::validate_markdown_path(file_path);
  if (!canonical) return canonical.failure();
  auto text = documents::read_text_file(canonical.value());
  if (!text) return text.failure();
  const std::string html = parse_markdown(text.value());
  const std::string folder = document_folder(canonical.value());
  const auto& pattern = image_src_pattern();
  // The shared image pattern is checked only after rendering, so a bad pattern fails every
  // document.
  if (!pattern) return fail("Failed to create image processing regex: " + pattern.error());
  return MarkdownDocument{std::move(text).value(), rewrite_image_sources(*pattern.value(), html, folder)};
}

Result<std::string> read_markdown_file(std::string_view file_path) {
  auto document = read_markdown_document(file_path);
  if (!document) return document.failure();
  return std::move(document).value().html;
}

}  // namespace quillmere::render
