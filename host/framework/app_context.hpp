#pragma once
// Everything the framework needs from the program at start, compiled in.

#include <string>
#include <utility>
#include <vector>

#include "framework/embedded_files.hpp"

namespace quillmere::framework {

struct MainWindowSettings {
  std::string label;
  std::string page;  // served path of the page loaded at creation, e.g. "index.html"
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool visible_at_creation = false;
};

struct PackageMetadata {
  std::string name;
  std::string version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// One directive of the content security policy and its sources, in configured order.
using PolicyDirective = std::pair<std::string, std::vector<std::string>>;
using ResponseHeader = std::pair<std::string, std::string>;

struct Capability {
  std::string identifier;
  std::string description;
  std::vector<std::string> windows;           // labels the page's framework operations may act on
  std::vector<std::string> operations;        // framework operations the page may call
  std::vector<std::string> url_scope;         // URL patterns ("https://*") the launcher may open
};

struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;  // names the web view's data folder
  MainWindowSettings main_window;
  std::vector<PolicyDirective> content_security_policy;
  std::vector<ResponseHeader> response_headers;
  Capability capability;
  const EmbeddedFileTable* page_files = nullptr;
  std::vector<unsigned char> window_icon_rgba;  // 16 x 16, 4 bytes a pixel
  PackageMetadata package;
};

}  // namespace quillmere::framework
