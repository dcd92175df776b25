#pragma once
// The web process extensions come with the executable, in the folder "web-extensions" beside it,
// in the build tree as where the program is installed.

#include <webkit2/webkit2.h>

#include <string>

namespace quillmere::framework {

std::string web_extensions_folder();

// The file guard's library (file_guard_extension.cpp). Without it the page's file: requests
// would reach the disk unchecked, so the program does not start when it is missing.
std::string file_guard_library_path();

// Asks the page, once its load is committed in a web process, whether the file guard is in that
// process. WebKit only logs a module that it cannot load; a page without the guard ends the
// program as a panic does.
void require_file_guard(WebKitWebView* view);

}  // namespace quillmere::framework
