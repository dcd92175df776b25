#pragma once
// The one main window: a GTK window holding the web view that shows the page from the embedded
// files, with the bridge scripts, the command channel, the close guard and dropped files. Each of
// those but the close guard lives in a file of its own: page_files, bridge_routing,
// navigation_policy, file_drops.

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "framework/app_core.hpp"
#include "framework/bridge_routing.hpp"
#include "framework/file_drops.hpp"
#include "framework/gobject_ptr.hpp"
#include "framework/navigation_policy.hpp"

namespace quillmere::framework {

class MainWindow {
 public:
  // Main thread. Created hidden; the page or the setup step shows it.
  MainWindow(std::weak_ptr<AppCore> core, const MainWindowSettings& settings);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  bool is_shown() const;
  void show();
  void destroy();
  void emit_event(const std::string& name, const std::string& json_payload);
  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* web_view() const { return web_view_; }
  const std::string& label() const { return label_; }

 private:
  void create_web_view();
  void connect_signals();
  void ask_page_to_close();
  void deliver_drop(const std::string& event_json);

  std::weak_ptr<AppCore> core_;
  std::string label_;
  NavigationPolicy navigation_;
  BridgeRouting bridge_;
  GtkWindow* window_ = nullptr;  // owned by GTK once created; destroyed through destroy()
  WebKitWebView* web_view_ = nullptr;
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitUserContentManager> content_manager_;
  std::unique_ptr<FileDrops> drops_;
};

}  // namespace quillmere::framework
