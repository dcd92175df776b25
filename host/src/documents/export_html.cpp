/*
 * Builds the standalone HTML page that an export is wrapped in, as three fixed text pieces around
 * a title slot and a content slot. The head carries a Content-Security-Policy meta line, built
 * during start-up from the trusted image host list, and then a large inline style sheet for screen
 * and print. export_html joins the pieces and the two inserted texts in a fixed order, with no
 * escaping or checking of either text.
 */
#include "documents/export_html.hpp"

#include "util/trusted_image_hosts.hpp"

namespace quillmere::documents {
namespace {

// Wherever the file is opened it reaches no host that the program would not: images from the
// disk, data URLs and the trusted hosts, and no other fetch, whatever the content holds.
std::string content_policy_line() {
  std::string image_sources = "data: file:";
  for (std::string_view host : TRUSTED_IMAGE_HOSTS) image_sources += " https://" + std::string(host);
  // default-src 'none' shuts off scripts, fonts, frames and network fetches. Only images and
  // inline styles remain allowed, and inline styles are needed because the template's own style
  // block is inline.
  return "    <meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src " + image_sources +
         "; style-src 'unsafe-inline'\">\n";
}

// Set up during dynamic initialisation. EXPORT_HTML_TEMPLATE below holds a view into this string,
// so this definition must stay above it in this file, and the string must live as long as the
// template is used.
const std::string BEFORE_TITLE =
    "<!DOCTYPE html>\n"
    "<html lang=\"en\">\n"
    "<head>\n"
    "    <meta charset=\"UTF-8\">\n" +
    content_policy_line() +
    "    <meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n"
    "    <title>";

}  // namespace

// Lines end in a bare line feed and the text ends at "</html>" without one: exported files are
// compared byte for byte, so the layout below is the file's exact layout.
const HtmlDocumentTemplate EXPORT_HTML_TEMPLATE{
    BEFORE_TITLE,
    "</title>\n"
    "    <style>\n"
    "        :root {\n"
    "            font-family: -apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, 'Helvetica Neue', Arial, sans-serif;\n"
    "            font-size: 16px;\n"
    "            line-height: 1.6;\n"
    "            color: #333;\n"
    "            background-color: #fff;\n"
    "        }\n"
    "        \n"
    "        * {\n"
    "            box-sizing: border-box;\n"
    "            margin: 0;\n"
    "            padding: 0;\n"
    "        }\n"
    "        \n"
    "        body {\n"
    "            max-width: 900px;\n"
    "            margin: 0 auto;\n"
    "            padding: 2rem;\n"
    "        }\n"
    "        \n"
    "        h1, h2, h3, h4, h5, h6 {\n"
    "            margin-top: 1.5rem;\n"
    "            margin-bottom: 0.5rem;\n"
    "            font-weight: 600;\n"
    "            line-height: 1.25;\n"
    "        }\n"
    "        \n"
    "        h1 {\n"
    "            font-size: 2rem;\n"
    "            border-bottom: 1px solid #e9ecef;\n"
    "            padding-bottom: 0.5rem;\n"
    "        }\n"
    "        \n"
    "        h2 {\n"
    "            font-size: 1.5rem;\n"
    "            border-bottom: 1px solid #f1f3f4;\n"
    "            padding-bottom: 0.25rem;\n"
    "        }\n"
    "        \n"
    "        h3 { font-size: 1.25rem; }\n"
    "        h4 { font-size: 1rem; }\n"
    "        \n"
    "        p { margin-bottom: 1rem; }\n"
    "        \n"
    "        ul, ol {\n"
    "            margin-bottom: 1rem;\n"
    "            padding-left: 2rem;\n"
    "        }\n"
    "        \n"
    "        li { margin-bottom: 0.25rem; }\n"
    "        \n"
    "        blockquote {\n"
    "            border-left: 4px solid #e9ecef;\n"
    "            padding-left: 1rem;\n"
    "            margin: 1rem 0;\n"
    "            color: #6c757d;\n"
    "            font-style: italic;\n"
    "        }\n"
    "        \n"
    "        code {\n"
    "            background: #f8f9fa;\n"
    "            padding: 0.125rem 0.25rem;\n"
    "            border-radius: 0.25rem;\n"
    "            font-family: 'Monaco', 'Consolas', 'Courier New', monospace;\n"
    "            font-size: 0.875rem;\n"
    "        }\n"
    "        \n"
    "        pre {\n"
    "            background: #f8f9fa;\n"
    "            padding: 1rem;\n"
    "            border-radius: 0.5rem;\n"
    "            overflow-x: auto;\n"
    "            margin: 1rem 0;\n"
    "        }\n"
    "        \n"
    "        pre code {\n"
    "            background: none;\n"
    "            padding: 0;\n"
    "        }\n"
    "        \n"
    "        table {\n"
    "            width: 100%;\n"
    "            border-collapse: collapse;\n"
    "            margin: 1rem 0;\n"
    "            box-shadow: 0 1px 3px rgba(0, 0, 0, 0.1);\n"
    "            border-radius: 0.5rem;\n"
    "            overflow: hidden;\n"
    "        }\n"
    "        \n"
    "        th, td {\n"
    "            border: 1px solid #e9ecef;\n"
    "            padding: 0.75rem;\n"
    "            text-align: left;\n"
    "            vertical-align: top;\n"
    "        }\n"
    "        \n"
    "        th {\n"
    "            background: #f8f9fa;\n"
    "            font-weight: 600;\n"
    "            text-transform: uppercase;\n"
    "            font-size: 0.875rem;\n"
    "            letter-spacing: 0.05em;\n"
    "        }\n"
    "        \n"
    "        tr:nth-child(even) {\n"
    "            background-color: #f8f9fa;\n"
    "        }\n"
    "        \n"
    "        tr:hover {\n"
    "            background-color: #e9ecef;\n"
    "        }\n"
    "        \n"
    "        img {\n"
    "            max-width: 100%;\n"
    "            height: auto;\n"
    "            border-radius: 0.5rem;\n"
    "            margin: 1rem 0;\n"
    "            box-shadow: 0 2px 8px rgba(0, 0, 0, 0.1);\n"
    "        }\n"
    "        \n"
    "        a {\n"
    "            color: #007bff;\n"
    "            text-decoration: none;\n"
    "        }\n"
    "        \n"
    "        a:hover {\n"
    "            text-decoration: underline;\n"
    "        }\n"
    "        \n"
    "        @media print {\n"
    "            body {\n"
    "                padding: 1rem;\n"
    "                max-width: none;\n"
    "            }\n"
    "            \n"
    "            img {\n"
    "                page-break-inside: avoid;\n"
    "            }\n"
    "            \n"
    "            table {\n"
    "                page-break-inside: avoid;\n"
    "            }\n"
    "        }\n"
    "    </style>\n"
    "</head>\n"
    "<body>\n",
    "\n"
    "</body>\n"
    "</html>",
};

// Builds the page in one allocation: the reserve covers the three template pieces plus both
// inserted texts, so a 4-byte title and 100 bytes of content reserve the template size plus 104
// and no append has to reallocate.
std::string export_html(std::string_view content, std::string_view title) {
  std::string document;
  document.reserve(EXPORT_HTML_TEMPLATE.size() + title.size() + content.size());
  // The order is fixed by HtmlDocumentTemplate: the title sits between before_title and
  // before_content, and the content sits before after_content.
  document.append(EXPORT_HTML_TEMPLATE.before_title).append(title);
  document.append(EXPORT_HTML_TEMPLATE.before_content).append(content);
  // after_content ends at "</html>" with no final line feed, so every exported page ends on
  // exactly those bytes.
  document.append(EXPORT_HTML_TEMPLATE.after_content);
  return document;
}

}  // namespace quillmere::documents
