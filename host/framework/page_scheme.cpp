/*
 * Maps a request path to an embedded file, picks a content type by file ending and builds the
 * content security policy text; each is called on its own by the code that serves the page.
 */
#include "framework/page_scheme.hpp"

#include <glib.h>

namespace quillmere::framework {
namespace {

// -1 marks a character that is not a hex digit, so "%zz" is copied as written.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decoding; byte sequences that are not UTF-8 become replacement characters.
std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  // Example: "a%20b" becomes "a b"; a "%" without two hex digits after it, as in "50%" or "%4",
  // stays as written.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      bytes.push_back(text[i]);
    }
  }
  gchar* valid = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
  std::string result(valid);
  g_free(valid);
  return result;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

const EmbeddedFile* resolve_page_file(const EmbeddedFileTable& table, std::string_view request_path) {
  // Example: "/docs/" becomes "docs", tried as "/docs", "/docs.html", "/docs/index.html" and then
  // "/index.html"; "/" becomes "index.html".
  if (ends_with(request_path, "/")) request_path.remove_suffix(1);
  std::string path = percent_decode(request_path);
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  if (path.empty()) path = "index.html";
  const std::string key = "/" + path;
  for (const std::string& candidate : {key, key + ".html", key + "/index.html", std::string("/index.html")})
    if (const EmbeddedFile* file = table.find(candidate)) return file;
  return nullptr;
}

std::string content_type_for(std::string_view served_path) {
  struct Kind {
    std::string_view ending;
    std::string_view type;
  };
  static constexpr Kind kinds[] = {
      {".html", "text/html"}, {".js", "text/javascript"}, {".css", "text/css"},
      {".svg", "image/svg+xml"}, {".png", "image/png"},   {".json", "application/json"},
  };
  // The first matching ending wins; ".json" does not end with ".js", so the order of these entries
  // does not change the result.
  for (const auto& kind : kinds)
    if (ends_with(served_path, kind.ending)) return std::string(kind.type);
  return "application/octet-stream";
}

std::string policy_text(const std::vector<PolicyDirective>& policy, std::span<const std::string_view> script_hashes) {
  std::string text;
  for (const auto& [name, sources] : policy) {
    if (!text.empty()) text += "; ";
    text += name;
    for (const auto& source : sources) text += " " + source;
    // Example: {default-src 'self'} and {script-src 'self'} with hashes H1 and H2 give
    // "default-src 'self'; script-src 'self' H1 H2"; with no script-src directive the hashes are
    // not added.
    if (name == "script-src")
      for (auto hash : script_hashes) (text += " ") += hash;
  }
  return text;
}

}  // namespace quillmere::framework
