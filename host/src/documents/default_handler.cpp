#include "documents/default_handler.hpp"

#include <gio/gio.h>

#include <memory>

namespace quillmere::documents {
namespace {

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};

}  // namespace

bool launch_default_handler(const std::string& uri) {
  GError* raw_error = nullptr;
  const bool launched = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &raw_error);
  const std::unique_ptr<GError, ErrorFree> error(raw_error);
  return launched;
}

}  // namespace quillmere::documents
