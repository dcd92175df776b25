#pragma once
// Serving the page's embedded files to the web view.

#include <webkit2/webkit2.h>

#include "framework/app_context.hpp"

namespace quillmere::framework {

// Answers a request of the application's origin from the embedded file table, with the response
// headers, and the content security policy for HTML.
void serve_page_file(WebKitURISchemeRequest* request, const AppContext& context);

}  // namespace quillmere::framework
