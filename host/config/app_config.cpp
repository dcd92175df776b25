/*
 * Builds the compiled-in AppContext from constants alone: the main window's settings, the content
 * security policy, the page's one capability, response headers, the embedded page files and a
 * window icon drawn from a character grid. Each helper returns a fresh value that
 * build_app_context places into its fields, and nothing is kept between calls.
 */
#include "config/app_config.hpp"

#include <string>

#include "util/trusted_image_hosts.hpp"

namespace quillmere {
namespace {

// The window is created hidden. "window.show", listed in the capability below, is the operation
// that shows it.
framework::MainWindowSettings main_window_settings() {
  return {
      .label = "main",
      .page = "index.html",
      .title = "Quillmere",
      .width = 1200,
      .height = 800,
      .min_width = 800,
      .min_height = 600,
      .visible_at_creation = false,
  };
}

// The bridge travels over the web view's script messages, so no network origin is needed for it:
// "connect-src" names only the bridge scheme and the page can reach no network address.
std::vector<framework::PolicyDirective> content_security_policy() {
  std::vector<std::string> image_sources = {"'self'", "asset:", "blob:", "data:", "file:"};
  for (auto host : TRUSTED_IMAGE_HOSTS) image_sources.push_back("https://" + std::string(host));
  return {
      {"form-action", {"'none'"}},
      {"connect-src", {"ipc:"}},
      {"script-src", {"'self'"}},
      {"worker-src", {"'self'", "blob:"}},
      {"base-uri", {"'self'"}},
      {"frame-ancestors", {"'none'"}},
      {"img-src", image_sources},
      {"font-src", {"'self'"}},
      {"style-src", {"'unsafe-inline'", "'self'"}},
      {"object-src", {"'none'"}},
      {"default-src", {"'self'", "customprotocol:", "asset:"}},
  };
}

// Bridge routing checks framework calls against these lists. An operation not named here, or a
// window label other than "main", is refused, and opener.open_url may open only mailto, tel, http
// and https URLs.
framework::Capability main_capability() {
  return {
      .identifier = "main-capability",
      .description = "Main application capabilities",
      .windows = {"main"},
      .operations = {"window.show", "window.destroy", "dialog.open", "dialog.save", "dialog.message",
                     "dialog.confirm", "opener.open_url"},
      .url_scope = {"mailto:*", "tel:*", "http://*", "https://*"},
  };
}

// A 16 x 16 picture, 4 bytes a pixel: a blue square with a white down arrow.
std::vector<unsigned char> window_icon() {
  // Each row has 16 characters, one per pixel, left to right and top to bottom. '#' is opaque
  // blue, '.' is opaque white and anything else is fully transparent, which gives 16 × 16 × 4 =
  // 1024 bytes in R, G, B, A order.
  static constexpr const char* rows[16] = {
      "                ", " ############## ", "################", "######....######",
      "######....######", "######....######", "######....######", "######....######",
      "###..........###", "####........####", "#####......#####", "######....######",
      "#######..#######", "################", " ############## ", "                ",
  };
  std::vector<unsigned char> rgba;
  rgba.reserve(16 * 16 * 4);
  for (const char* row : rows)
    for (int x = 0; x < 16; ++x) {
      switch (row[x]) {
        case '#': rgba.insert(rgba.end(), {0x2f, 0x6f, 0xd6, 0xff}); break;
        case '.': rgba.insert(rgba.end(), {0xff, 0xff, 0xff, 0xff}); break;
        default: rgba.insert(rgba.end(), {0, 0, 0, 0});
      }
    }
  return rgba;
}

}  // namespace

framework::AppContext build_app_context() {
  return {
      .product_name = "Quillmere",
      .version = QUILLMERE_VERSION,
      .identifier = "com.quillmere.app",
      .main_window = main_window_settings(),
      .content_security_policy = content_security_policy(),
      .response_headers = {{"Cross-Origin-Embedder-Policy", "unsafe-none"},
                           {"Cross-Origin-Opener-Policy", "same-origin"},
                           {"X-Content-Type-Options", "nosniff"}},
      .capability = main_capability(),
      .page_files = &page_files(),
      .window_icon_rgba = window_icon(),
      .package = {.name = "Quillmere",
                  .version = QUILLMERE_VERSION,
                  .authors = "you",
                  .description = "A Markdown reader and editor with live preview",
                  .package_name = "quillmere"},
  };
}

}  // namespace quillmere
