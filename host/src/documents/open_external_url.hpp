#pragma once
// Opening a link of the page in the user's browser.

#include <string_view>

#include "documents/default_handler.hpp"
#include "util/result.hpp"

namespace quillmere::documents {

// Parses url as an absolute WHATWG URL and, when its scheme is http or https, hands its
// serialisation (not the text as received) to launch.
Result<void> open_external_url(std::string_view url, const DefaultHandlerLaunch& launch);

}  // namespace quillmere::documents
