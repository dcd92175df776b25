#pragma once
// Files dragged onto the web view, reported to the page as "enter", "over", "drop" and "leave"
// events with the files' absolute paths and the pointer's position.

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace quillmere::framework {

class FileDrops {
 public:
  // Watches the drags over `view`, which must not outlive this; each event's JSON goes to `deliver`.
  FileDrops(WebKitWebView* view, std::function<void(const std::string& event_json)> deliver);
  FileDrops(const FileDrops&) = delete;
  FileDrops& operator=(const FileDrops&) = delete;

 private:
  struct DragState {
    bool active = false;
    bool announced = false;  // "enter" sent
    bool dropping = false;
    int x = 0;
    int y = 0;
  };

  void on_motion(GtkWidget* view, GdkDragContext* context, int x, int y, guint time);
  void on_leave();
  void on_drop(GtkWidget* view, GdkDragContext* context, int x, int y, guint time);
  void on_data(GdkDragContext* context, GtkSelectionData* data, guint time);

  std::function<void(const std::string&)> deliver_;
  DragState drag_;
};

}  // namespace quillmere::framework
