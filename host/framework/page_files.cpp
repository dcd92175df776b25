/*
 * Serves one embedded page file per web view request, and fails with G_IO_ERROR_NOT_FOUND when no
 * file resolves or decompress gives nothing.
 */
#include "framework/page_files.hpp"

#include "framework/page_scheme.hpp"
#include "framework/scheme_response.hpp"

namespace quillmere::framework {

void serve_page_file(WebKitURISchemeRequest* request, const AppContext& context) {
  const EmbeddedFile* file = resolve_page_file(*context.page_files, webkit_uri_scheme_request_get_path(request));
  std::optional<std::string> bytes = file ? decompress(*file) : std::nullopt;
  if (!bytes) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "page file not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The type comes from the resolved file, not the request, so a request that falls back to
  // /index.html is served as HTML with its policy.
  const std::string type = content_type_for(file->path);
  // A copy per request, so appending the policy header leaves the shared context unchanged.
  std::vector<ResponseHeader> headers = context.response_headers;
  if (type == "text/html")
    headers.emplace_back("Content-Security-Policy", policy_text(context.content_security_policy, file->script_hashes));
  finish_scheme_request(request, 200, type, headers, std::move(*bytes));
}

}  // namespace quillmere::framework
