#pragma once
// The one main window: a GTK window holding the web view that shows the page from the embedded
// files, with the bridge scripts, the command channel, the close guard and dropped files.

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "framework/app_core.hpp"
#include "framework/bridge_transport.hpp"
#include "framework/gobject_ptr.hpp"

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

 private:
  struct DragState {
    bool active = false;
    bool announced = false;  // "enter" sent
    bool dropping = false;
    int x = 0;
    int y = 0;
  };

  void create_web_view();
  void connect_signals();
  bool is_from_page(WebKitURISchemeRequest* request) const;
  void on_bridge_request(WebKitURISchemeRequest* request);
  void on_framework_call(const std::string& operation, std::string options, CommandReply reply);
  void ask_page_to_close();
  void deliver_drop(const std::string& event_json);
  void on_drag_motion(GdkDragContext* context, int x, int y, guint time);
  void on_drag_leave();
  void on_drag_drop(GdkDragContext* context, int x, int y, guint time);
  void on_drag_data(GdkDragContext* context, GtkSelectionData* data, guint time);
  bool is_page_origin() const;

  std::weak_ptr<AppCore> core_;
  std::string label_;
  std::string page_uri_;
  bool page_requested_ = false;  // the page's one load has been allowed
  GtkWindow* window_ = nullptr;  // owned by GTK once created; destroyed through destroy()
  WebKitWebView* web_view_ = nullptr;
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitUserContentManager> content_manager_;
  DragState drag_;
  BodyPieces body_pieces_;
};

}  // namespace quillmere::framework
