#pragma once
// Where the page's calls over the bridge scheme go: the window's own operations and the
// framework's components (under the capability), or the program's command dispatcher.

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "framework/app_core.hpp"
#include "framework/bridge_transport.hpp"

namespace quillmere::framework {

class MainWindow;

class BridgeRouting {
 public:
  // Main thread. `window` owns this routing and outlives it.
  BridgeRouting(std::weak_ptr<AppCore> core, MainWindow& window) : core_(std::move(core)), window_(window) {}

  // Main thread. The reply may come later and from any thread; it is answered on the main loop.
  void route(WebKitURISchemeRequest* request);

 private:
  bool is_from_page(WebKitURISchemeRequest* request) const;
  void on_framework_call(const std::string& operation, std::string options, CommandReply reply);

  std::weak_ptr<AppCore> core_;
  MainWindow& window_;
  BodyPieces body_pieces_;
};

}  // namespace quillmere::framework
