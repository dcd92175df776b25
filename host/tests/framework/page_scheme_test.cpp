/*
 * Tests how embedded page files are served. It checks how a request path is matched to a file in
 * the table, the content type chosen from a path's ending, and the content security policy text
 * with script hashes added. It also checks the real embedded table: each file must decompress to
 * its recorded size, and the page must carry its hashes. Finally it checks the main window values
 * and policy that build_app_context produces.
 */
#include <gtest/gtest.h>

#include "config/app_config.hpp"
#include "framework/page_scheme.hpp"

namespace quillmere::framework {
namespace {

TEST(PageScheme, requests_find_their_file_with_the_fallbacks_in_order) {
  // Only the paths matter in these cases; the other fields of each entry are empty or zero.
  static const EmbeddedFile files[] = {
      {"/a b.js", {}, 0, {}},       {"/docs.html", {}, 0, {}}, {"/guide/index.html", {}, 0, {}},
      {"/index.html", {}, 0, {}},   {"/main.js", {}, 0, {}},   {"/styles.css", {}, 0, {}},
  };
  const EmbeddedFileTable table{files};
  struct Case {
    const char* request;
    const char* served;
  };
  // A trailing slash is dropped, %20 decodes, a name with no ending finds ".html" or
  // "/index.html", and requests that match nothing, do not decode (%ff) or differ in case get
  // "/index.html".
  const Case cases[] = {
      {"/", "/index.html"},         {"", "/index.html"},           {"/main.js", "/main.js"},
      {"/main.js/", "/main.js"},    {"/a%20b.js", "/a b.js"},      {"/docs", "/docs.html"},
      {"/guide", "/guide/index.html"}, {"/guide/", "/guide/index.html"}, {"/nothing/here.png", "/index.html"},
      {"/%ff.js", "/index.html"},   {"/MAIN.JS", "/index.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    const EmbeddedFile* file = resolve_page_file(table, c.request);
    // Unknown requests fall back to the page, so every case here expects a file.
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->path, c.served);
  }
}

TEST(PageScheme, content_types_by_ending) {
  EXPECT_EQ(content_type_for("/index.html"), "text/html");
  EXPECT_EQ(content_type_for("/vendor/purify.min.js"), "text/javascript");
  EXPECT_EQ(content_type_for("/styles.css"), "text/css");
  EXPECT_EQ(content_type_for("/assets/x.svg"), "image/svg+xml");
  EXPECT_EQ(content_type_for("/assets/markdownlogo.png"), "image/png");
}

TEST(PageScheme, policy_appends_the_page_hashes_after_self_in_script_src_only) {
  const std::vector<PolicyDirective> policy = {
      {"default-src", {"'self'"}}, {"script-src", {"'self'"}}, {"style-src", {"'unsafe-inline'", "'self'"}}};
  // The hashes go after 'self' in script-src only, and directives are joined with "; ".
  const std::string_view hashes[] = {"'sha256-a'", "'sha256-b'"};
  EXPECT_EQ(policy_text(policy, hashes),
            "default-src 'self'; script-src 'self' 'sha256-a' 'sha256-b'; style-src 'unsafe-inline' 'self'");
}

TEST(PageFiles, every_file_decompresses_to_its_size_and_the_page_has_its_script_hashes) {
  const auto& table = page_files();
  size_t script_files = 0;
  for (const auto& file : table.files) {
    SCOPED_TRACE(std::string(file.path));
    auto bytes = decompress(file);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->size(), file.size);
    if (file.path.ends_with(".js")) ++script_files;
  }
  const EmbeddedFile* page = table.find("/index.html");
  ASSERT_NE(page, nullptr);
  // One hash per script file, then one per script element of the page: four, all of empty text.
  ASSERT_EQ(page->script_hashes.size(), script_files + 4);
  for (size_t i = script_files; i < page->script_hashes.size(); ++i)
    EXPECT_EQ(page->script_hashes[i], "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  // 53 is "'sha256-" (8 characters), then 44 base64 characters for a 32-byte digest, then the
  // closing quote.
  for (auto hash : page->script_hashes) EXPECT_EQ(hash.size(), 53u);
  EXPECT_EQ(table.find("/main.js")->script_hashes.size(), 0u);
}

TEST(AppConfig, policy_names_the_trusted_image_hosts_and_no_network_for_connections) {
  const AppContext context = build_app_context();
  // With no hashes given, script-src stays exactly as configured.
  const std::string text = policy_text(context.content_security_policy, {});
  EXPECT_NE(text.find("img-src 'self' asset: blob: data: file: https://i.imgur.com"), std::string::npos);
  // The ";" right after "ipc:" shows that it is the only source allowed for connections.
  EXPECT_NE(text.find("connect-src ipc:;"), std::string::npos);
  EXPECT_EQ(text.find("unsafe-eval"), std::string::npos);
  EXPECT_EQ(context.main_window.width, 1200);
  EXPECT_EQ(context.main_window.height, 800);
  EXPECT_FALSE(context.main_window.visible_at_creation);
  // 1024 bytes of RGBA make 256 pixels at four bytes each.
  EXPECT_EQ(context.window_icon_rgba.size(), 1024u);
}

}  // namespace
}  // namespace quillmere::framework
