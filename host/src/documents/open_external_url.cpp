/*
 * Sends a page link to the launcher only if it parses as a URL with an http or https scheme;
 * parsing, scheme and launch failures each give their own message.
 */
#include "documents/open_external_url.hpp"

#include <optional>

#include "util/url.hpp"

namespace quillmere::documents {

Result<void> open_external_url(std::string_view url, const DefaultHandlerLaunch& launch) {
  const std::optional<url::Url> parsed = url::parse(url);
  if (!parsed) return fail("链接地址无效。");
  if (parsed->scheme() != "http" && parsed->scheme() != "https") {
    return fail("仅支持在浏览器中打开 HTTP 或 HTTPS 链接。");
  }
  if (!launch(parsed->href())) return fail("无法调用系统默认浏览器。");
  return {};
}

}  // namespace quillmere::documents
