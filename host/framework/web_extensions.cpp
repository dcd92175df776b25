/*
 * Locates the web extensions beside the executable and, after each committed load, asks the page's
 * web process whether the file guard is there; an unhandled question ends the process as a panic
 * at the main-loop edge.
 */
#include "framework/web_extensions.hpp"

#include "framework/file_guard_question.hpp"
#include "framework/gobject_ptr.hpp"
#include "framework/panic_edge.hpp"
#include "platform/executable_folder.hpp"
#include "util/panic.hpp"

namespace quillmere::framework {
namespace {

void check_guard_answer(GObject* view, GAsyncResult* result, gpointer) {
  // The panic raised inside is caught by run_at_main_loop_edge, which ends the process with the
  // panic exit code.
  run_at_main_loop_edge([&] {
    GError* error = nullptr;
    // Only the error matters here; the answer's content is not read.
    GObjectPtr<WebKitUserMessage> answer(webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, &error));
    if (!error) return;
    // Only an unhandled question shows the guard missing; a page that went away meanwhile says nothing.
    const bool unanswered = g_error_matches(error, WEBKIT_USER_MESSAGE_ERROR, WEBKIT_USER_MESSAGE_UNHANDLED_MESSAGE);
    // The message is copied before the error is freed, because panic is called afterwards.
    const std::string reason = error->message;
    g_error_free(error);
    if (unanswered) panic("the web process of the page has no file guard: " + reason);
  });
}

}  // namespace

// Empty when the executable's folder is unknown: no folder elsewhere stands in for it.
std::string web_extensions_folder() {
  const std::string executable_folder = platform::executable_folder();
  return executable_folder.empty() ? "" : executable_folder + "/web-extensions";
}

std::string file_guard_library_path() {
  const std::string folder = web_extensions_folder();
  return folder.empty() ? "" : folder + "/" + QUILLMERE_FILE_GUARD_LIBRARY;
}

void require_file_guard(WebKitWebView* view) {
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer) {
                     // Each committed load, a reload included, sends the question again.
                     if (event != WEBKIT_LOAD_COMMITTED) return;
                     webkit_web_view_send_message_to_page(view, webkit_user_message_new(FILE_GUARD_QUESTION, nullptr),
                                                          nullptr, check_guard_answer, nullptr);
                   }),
                   nullptr);
}

}  // namespace quillmere::framework
