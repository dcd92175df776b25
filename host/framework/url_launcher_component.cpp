/*
 * Answers the "opener.open_url" call by reading "url" from the call's JSON options and handing it
 * to the desktop's default handler; also tests URLs against exact or prefix patterns.
 */
#include "framework/url_launcher_component.hpp"

#include <gio/gio.h>
#include <simdjson.h>

namespace quillmere::framework {

bool is_url_in_scope(const std::vector<std::string>& scope, std::string_view url) {
  for (const auto& pattern : scope) {
    if (!pattern.empty() && pattern.back() == '*') {
      if (url.substr(0, pattern.size() - 1) == std::string_view(pattern).substr(0, pattern.size() - 1)) return true;
    } else if (url == pattern) {
      return true;
    }
  }
  return false;
}

void UrlLauncherComponent::handle(FrameworkCall call) {
  simdjson::dom::parser parser;
  simdjson::dom::element options;
  std::string_view url;
  // Fails when the options are not JSON or "url" is missing or not a string; url points into the
  // parser's buffer, which lives to the end of the call.
  if (parser.parse(call.options_json).get(options) || options["url"].get(url)) {
    call.reply.reject("missing url");
    return;
  }
  GError* error = nullptr;
  // GIO hands the URL to the registered handler as one argument; no shell is involved.
  if (!g_app_info_launch_default_for_uri(std::string(url).c_str(), nullptr, &error)) {
    call.reply.reject(error ? error->message : "cannot open the URL");
    if (error) g_error_free(error);
    return;
  }
  call.reply.resolve("null");
}

}  // namespace quillmere::framework
