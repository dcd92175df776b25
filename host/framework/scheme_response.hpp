#pragma once
// The one way the web view's own schemes (the page's files, the bridge) answer a request.

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>
#include <vector>

#include "framework/app_context.hpp"

namespace quillmere::framework {

// Bytes over the text itself, which they own from then on.
GBytes* bytes_of(std::string text);

// Answers with `body` of `content_type` and `headers`, readable by the page's origin only.
void finish_scheme_request(WebKitURISchemeRequest* request, int status, std::string_view content_type,
                           const std::vector<ResponseHeader>& headers, std::string body);

}  // namespace quillmere::framework
