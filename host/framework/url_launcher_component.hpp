#pragma once
// Opens URLs with the system's default handler; with open_links_on_click, the page's links that
// leave it (target "_blank", or Ctrl or Shift held) are opened that way.

#include "framework/component.hpp"

namespace quillmere::framework {

class UrlLauncherComponent : public Component {
 public:
  explicit UrlLauncherComponent(bool open_links_on_click) : open_links_on_click_(open_links_on_click) {}

  std::string_view page_script() const override { return open_links_on_click_ ? "/url_launcher.js" : ""; }
  bool handles(std::string_view operation) const override { return operation == "opener.open_url"; }
  void handle(FrameworkCall call) override;

 private:
  bool open_links_on_click_;
};

// True when the URL matches one of the patterns; a pattern ending in "*" matches every URL that
// begins with the text before it.
bool is_url_in_scope(const std::vector<std::string>& scope, std::string_view url);

}  // namespace quillmere::framework
