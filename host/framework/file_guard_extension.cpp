// The web process extension that checks every file: request of a page before it is sent: one
// that names anything but an existing regular file fails as a missing file would. It is built
// as a module of its own, which WebKit loads into each web process it starts for our views.

#include <webkit2/webkit-web-extension.h>

#include <cstdio>
#include <string>

#include "framework/file_guard_question.hpp"
#include "framework/file_request_check.hpp"

namespace {

using quillmere::framework::FileUrlTarget;

// Returning TRUE cancels the load; the element sees it fail as for a missing file. A missing
// file is common while a path is being typed and goes without a line; anything else refused
// is named on standard error.
gboolean refuse_unloadable_file_request(WebKitWebPage*, WebKitURIRequest* request, WebKitURIResponse*, gpointer) {
  const char* uri = webkit_uri_request_get_uri(request);
  if (!uri || g_ascii_strncasecmp(uri, "file:", 5) != 0) return FALSE;
  const FileUrlTarget target = quillmere::framework::file_url_target(uri);
  if (target == FileUrlTarget::other)
    std::fputs(("Refused a file request that names no regular file: " + std::string(uri) + "\n").c_str(), stderr);
  return target != FileUrlTarget::regular_file;
}

// The view asks once the page is in this process: an answer shows that the guard is here.
gboolean answer_guard_question(WebKitWebPage*, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), quillmere::framework::FILE_GUARD_QUESTION) != 0) return FALSE;
  webkit_user_message_send_reply(message, webkit_user_message_new(quillmere::framework::FILE_GUARD_QUESTION, nullptr));
  return TRUE;
}

void guard_page(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "send-request", G_CALLBACK(refuse_unloadable_file_request), nullptr);
  g_signal_connect(page, "user-message-received", G_CALLBACK(answer_guard_question), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(guard_page), nullptr);
}
