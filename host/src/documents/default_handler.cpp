/*
 * Starts the desktop's default application for a URI, or the default one for the HTML type,
 * through GIO, and returns only whether the launch succeeded. Each GError and the looked-up
 * GAppInfo are held by unique_ptr deleters, so they are released on every return and error details
 * are dropped.
 */
#include "documents/default_handler.hpp"

#include <gio/gio.h>

#include <memory>

namespace quillmere::documents {
namespace {

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

}  // namespace

bool launch_default_handler(const std::string& uri) {
  GError* raw_error = nullptr;
  const bool launched = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &raw_error);
  const std::unique_ptr<GError, ErrorFree> error(raw_error);
  return launched;
}

bool launch_html_handler(const std::string& file_uri) {
  const std::unique_ptr<GAppInfo, ObjectUnref> handler(g_app_info_get_default_for_type("text/html", FALSE));
  if (!handler) return false;
  // A one-element list on the stack; the cast is needed only because GList's data field is a
  // non-const pointer.
  GList uris{const_cast<char*>(file_uri.c_str()), nullptr, nullptr};
  GError* raw_error = nullptr;
  const bool launched = g_app_info_launch_uris(handler.get(), &uris, nullptr, &raw_error);
  const std::unique_ptr<GError, ErrorFree> error(raw_error);
  return launched;
}

}  // namespace quillmere::documents
