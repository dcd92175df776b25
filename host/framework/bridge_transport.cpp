#include "framework/bridge_transport.hpp"

#include <simdjson.h>

#include <cstdint>

#include "framework/gobject_ptr.hpp"

namespace quillmere::framework {
namespace {

bool read_exactly(GInputStream* stream, char* into, size_t size) {
  gsize read = 0;
  return g_input_stream_read_all(stream, into, size, &read, nullptr, nullptr) && read == size;
}

// The rest of the stream into a text with padding after it. With `expected` (the body's length
// when the request tells it) the first step already reads past the end, so a told length costs
// one read and no copy.
std::string read_rest(GInputStream* stream, size_t expected) {
  std::string text;
  size_t used = 0;
  for (size_t step = expected + (1 << 16);; step = std::min<size_t>(step * 2, 1 << 26)) {
    text.resize(used + step + simdjson::SIMDJSON_PADDING);
    gsize read = 0;
    if (!g_input_stream_read_all(stream, text.data() + used, step, &read, nullptr, nullptr)) read = 0;
    used += read;
    if (read < step) break;
  }
  text.resize(used);
  return text;
}

}  // namespace

std::optional<BridgeMessage> read_bridge_message(GInputStream* body, size_t body_size) {
  unsigned char length[4];
  if (!body || !read_exactly(body, reinterpret_cast<char*>(length), sizeof length)) return std::nullopt;
  const uint32_t name_size = length[0] | length[1] << 8 | length[2] << 16 | static_cast<uint32_t>(length[3]) << 24;
  BridgeMessage message;
  message.name.resize(name_size);
  if (!read_exactly(body, message.name.data(), name_size)) return std::nullopt;
  message.payload = read_rest(body, body_size > 4 + name_size ? body_size - 4 - name_size : 0);
  return message;
}

void finish_bridge_request(WebKitURISchemeRequest* request, std::string_view origin, bool ok, std::string text) {
  const gsize size = text.size();
  auto* heap = new std::string(std::move(text));
  GBytes* body = g_bytes_new_with_free_func(heap->data(), size, [](gpointer p) { delete static_cast<std::string*>(p); }, heap);
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
  g_bytes_unref(body);
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(response.get(), ok ? 200 : 500, nullptr);
  const char* type = ok ? "application/json" : "text/plain; charset=utf-8";
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", std::string(origin).c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace quillmere::framework
