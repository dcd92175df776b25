#include "framework/scheme_response.hpp"

#include "framework/gobject_ptr.hpp"
#include "framework/page_scheme.hpp"

namespace quillmere::framework {

GBytes* bytes_of(std::string text) {
  const gsize size = text.size();
  auto* heap = new std::string(std::move(text));
  return g_bytes_new_with_free_func(heap->data(), size, [](gpointer p) { delete static_cast<std::string*>(p); }, heap);
}

void finish_scheme_request(WebKitURISchemeRequest* request, int status, std::string_view content_type,
                           const std::vector<ResponseHeader>& headers, std::string body) {
  const gsize size = body.size();
  GBytes* bytes = bytes_of(std::move(body));
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
  const std::string type(content_type);
  webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  // Headers given to the response replace the content type set above, so it goes in again; module
  // scripts and fetches of a custom scheme succeed only with an explicit grant of the page's origin.
  SoupMessageHeaders* all = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(all, "Content-Type", type.c_str());
  soup_message_headers_append(all, "Access-Control-Allow-Origin", std::string(page_origin).c_str());
  for (const auto& [name, value] : headers) soup_message_headers_append(all, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), all);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace quillmere::framework
