/*
 * Routes each bridge-scheme request from the page. route wraps the request in a reply answered on
 * the main loop, accepts only a POST from the page's own origin in this window's web view, and
 * reads its length-prefixed body, joining pieced bodies through body_pieces_. Framework operations
 * must pass the capability's lists in on_framework_call and then go to the window or to the first
 * component that handles them; commands and byte bodies go to the program's dispatcher.
 */
#include "framework/bridge_routing.hpp"

#include <simdjson.h>

#include <optional>
#include <string_view>
#include <vector>

#include "framework/main_thread.hpp"
#include "framework/main_window.hpp"
#include "framework/page_scheme.hpp"
#include "framework/url_launcher_component.hpp"

namespace quillmere::framework {
namespace {

// Holds the page's pending request until its reply is answered on the main loop.
CommandReply reply_for(WebKitURISchemeRequest* request) {
  // The extra reference keeps the request alive until the reply is sent; the shared pointer drops
  // it when the last copy of the sink goes.
  auto pending = std::shared_ptr<WebKitURISchemeRequest>(
      WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)), [](WebKitURISchemeRequest* r) { g_object_unref(r); });
  return CommandReply([pending](ReplyKind kind, std::string body) {
    // Whichever thread answers, the request is finished on the main thread.
    run_on_main([pending, kind, body = std::move(body)]() mutable {
      finish_bridge_request(pending.get(), kind, std::move(body));
    });
  });
}

std::optional<std::string> option_text(const std::string& options_json, std::string_view key) {
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (parser.parse(options_json).get(root)) return std::nullopt;
  std::string_view text;
  if (root[key].get(text)) return std::nullopt;
  return std::string(text);
}

bool is_in_list(const std::vector<std::string>& list, std::string_view item) {
  for (const auto& entry : list)
    if (entry == item) return true;
  return false;
}

bool is_page_origin(WebKitWebView* view) {
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  const std::string own = std::string(page_origin) + "/";
  // The trailing slash keeps a URI that only begins with page_origin's text from matching.
  return uri && std::string_view(uri).substr(0, own.size()) == own;
}

}  // namespace

// Only the page itself, in the web view's top frame, may reach the host. Frames have the web view
// and the bridge scheme too, but the bridge script is in the top frame only, and a sandboxed
// frame's requests carry the opaque origin "null".
bool BridgeRouting::is_from_page(WebKitURISchemeRequest* request) const {
  WebKitWebView* view = window_.web_view();
  if (webkit_uri_scheme_request_get_web_view(request) != view || !is_page_origin(view)) return false;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  return method && std::string_view(method) == "POST" && origin && std::string_view(origin) == page_origin;
}

void BridgeRouting::route(WebKitURISchemeRequest* request) {
  // Made before any check, so every early return below still answers the request.
  CommandReply answer = reply_for(request);
  auto app = core_.lock();
  // "/<kind>", or "/<kind>/<call>" for the last part of a body sent in pieces ("/piece/<call>").
  std::string_view kind = webkit_uri_scheme_request_get_path(request);
  // For "/piece/7", call_at is 6, pieced_call is "7" and kind is "/piece". "/command" has no
  // second slash, so pieced_call stays empty. A path ending in "/" gives an empty call name and is
  // refused.
  const std::size_t call_at = kind.find('/', 1);
  const std::string pieced_call(call_at == std::string_view::npos ? std::string_view() : kind.substr(call_at + 1));
  kind = kind.substr(0, call_at);
  if (!app || !is_from_page(request) || (call_at != std::string_view::npos && pieced_call.empty())) {
    answer.reject("message refused");
    return;
  }
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const goffset told = headers ? soup_message_headers_get_content_length(headers) : 0;
  // A missing or non-positive Content-Length becomes 0, which the readers take as an untold
  // length.
  const size_t size = told > 0 ? static_cast<size_t>(told) : 0;
  GObjectPtr<GInputStream> body(webkit_uri_scheme_request_get_http_body(request));
  if (kind == "/piece") {
    if (pieced_call.empty() || !body_pieces_.add(pieced_call, body.get(), size))
      answer.reject("message refused");
    else
      answer.resolve("null");
    return;
  }
  // A call whose stored pieces were dropped or never came gives nothing here and is refused.
  std::optional<BridgeMessage> message =
      pieced_call.empty() ? read_bridge_message(body.get(), size) : body_pieces_.finish(pieced_call, body.get(), size);
  // Only a command's argument object has text members.
  if (!message || (kind != "/framework" && kind != "/command" && kind != "/bytes") ||
      (kind != "/command" && !message->texts.empty())) {
    answer.reject("message refused");
    return;
  }
  if (kind == "/framework") {
    on_framework_call(message->name, std::move(message->payload), answer);
    return;
  }
  CommandPayload payload{kind == "/bytes" ? CommandPayload::Kind::bytes : CommandPayload::Kind::json,
                         std::move(message->payload), std::move(message->texts)};
  CommandCall call{message->name, std::move(payload), answer, HostAppHandle(app)};
  if (!app->dispatcher || !app->dispatcher(std::move(call))) answer.reject("Command " + message->name + " not found");
}

void BridgeRouting::on_framework_call(const std::string& operation, std::string options, CommandReply reply) {
  auto app = core_.lock();
  const Capability& capability = app->context.capability;
  // Without a "label" option the call targets this window; any other label is refused, even one
  // the capability lists.
  const std::string label = option_text(options, "label").value_or(window_.label());
  if (!is_in_list(capability.operations, operation) || !is_in_list(capability.windows, label) ||
      label != window_.label()) {
    reply.reject(operation + " not allowed");
    return;
  }
  if (operation == "window.show") {
    window_.show();
    reply.resolve("null");
    return;
  }
  if (operation == "window.destroy") {
    // Answered before destroy, because the window owns this routing and destroying it may end this
    // object.
    reply.resolve("null");
    window_.destroy();
    return;
  }
  // Only opener.open_url is checked against the URL scope; a missing url is tested as an empty
  // string.
  if (operation == "opener.open_url" && !is_url_in_scope(capability.url_scope, option_text(options, "url").value_or(""))) {
    reply.reject("url not allowed by the scope");
    return;
  }
  for (const auto& component : app->components) {
    if (component->handles(operation)) {
      component->handle(FrameworkCall{operation, std::move(options), reply, window_.gtk_window()});
      return;
    }
  }
  reply.reject(operation + " not found");
}

}  // namespace quillmere::framework
