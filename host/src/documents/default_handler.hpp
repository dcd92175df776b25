#pragma once
// Handing a URI to the program the user's desktop opens it with (the default browser for http,
// https and HTML files).

#include <functional>
#include <string>

namespace quillmere::documents {

// Starts the handler for uri and returns whether it was started; it is never waited for.
using DefaultHandlerLaunch = std::function<bool(const std::string& uri)>;

// Through GIO's registered default handlers: the URI is one argument of the handler's own
// command line, and no shell reads it.
bool launch_default_handler(const std::string& uri);

// The same with the default handler of HTML pages, chosen by that type and not by the file's
// bytes (an empty page would sniff as plain text and go to a text editor).
bool launch_html_handler(const std::string& file_uri);

}  // namespace quillmere::documents
