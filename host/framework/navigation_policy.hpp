#pragma once
// The page is loaded once and never navigates: a reload or a link followed inside the view would
// start the page again and lose unsaved work. Frames get no documents of their own beyond srcdoc
// text, and the page opens no window of its own.

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

namespace quillmere::framework {

class NavigationPolicy {
 public:
  explicit NavigationPolicy(std::string page_uri) : page_uri_(std::move(page_uri)) {}

  const std::string& page_uri() const { return page_uri_; }
  // Decides every navigation of `view`, which must not outlive this policy.
  void watch(WebKitWebView* view);
  // Whether a navigation to `target` may go on; the page's own first load is allowed once.
  bool allows(std::string_view target);

 private:
  std::string page_uri_;
  bool page_requested_ = false;  // the page's one load has been allowed
};

}  // namespace quillmere::framework
