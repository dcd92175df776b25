#pragma once
// The standalone HTML document that an export can be wrapped in: a fixed head with print-friendly
// styles, a title slot and a body slot.

#include <string>
#include <string_view>

namespace quillmere::documents {

// The document around its two slots: before_title + title + before_content + content + after_content.
struct HtmlDocumentTemplate {
  std::string_view before_title;
  std::string_view before_content;
  std::string_view after_content;

  std::size_t size() const { return before_title.size() + before_content.size() + after_content.size(); }
};

extern const HtmlDocumentTemplate EXPORT_HTML_TEMPLATE;

// The template with title and content inserted exactly as given: both are HTML by contract, so a
// title meant to show "&" or "<" literally arrives escaped.
std::string export_html(std::string_view content, std::string_view title);

}  // namespace quillmere::documents
