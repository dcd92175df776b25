/*
 * Turns GTK 3 drag signals on the web view into JSON events handed to one callback. The first
 * motion of a drag resets the state and requests the uri-list; when that data arrives, "enter"
 * goes out with the paths, and later motions send "over". A drop sets the dropping flag and
 * requests the data again; its arrival sends "drop", preceded by "enter" if none was sent, and
 * resets the state. A leave is deferred to an idle callback so that a drop following it at once
 * cancels it.
 */
#include "framework/file_drops.hpp"

#include <string_view>
#include <vector>

#include "framework/gobject_ptr.hpp"
#include "util/json_writer.hpp"

namespace quillmere::framework {
namespace {

// Only URIs that convert to an absolute local path are kept, so non-file URIs vanish and the list
// may be empty.
std::vector<std::string> paths_from_uri_list(GtkSelectionData* data) {
  std::vector<std::string> paths;
  gchar** uris = gtk_selection_data_get_uris(data);
  for (gchar** uri = uris; uri && *uri; ++uri) {
    GCharPtr path(g_filename_from_uri(*uri, nullptr, nullptr));
    if (path && path.get()[0] == '/') paths.emplace_back(path.get());
  }
  g_strfreev(uris);
  return paths;
}

// For example, ("over", nullptr, 3, 4) gives {"type":"over","position":{"x":3,"y":4}}, while
// "leave" never carries a position.
std::string drop_event_json(std::string_view type, const std::vector<std::string>* paths, int x, int y) {
  std::string json = "{\"type\":";
  json::append_string(json, type);
  if (paths) json += ",\"paths\":" + json::string_list(*paths);
  if (type != "leave") json += ",\"position\":{\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) + "}";
  return json + "}";
}

}  // namespace

FileDrops::FileDrops(WebKitWebView* view, std::function<void(const std::string& event_json)> deliver)
    : deliver_(std::move(deliver)) {
  g_signal_connect(view, "drag-motion",
                   G_CALLBACK(+[](GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                                  FileDrops* self) -> gboolean {
                     self->on_motion(widget, context, x, y, time);
                     // TRUE tells GTK the pointer is over a drop site; on_motion has already
                     // answered with a copy status.
                     return TRUE;
                   }),
                   this);
  g_signal_connect(view, "drag-leave", G_CALLBACK(+[](GtkWidget* widget, GdkDragContext*, guint, FileDrops* self) {
                     // Stopping the emission keeps the view's own handler from running for this
                     // leave.
                     g_signal_stop_emission_by_name(widget, "drag-leave");
                     self->on_leave();
                   }),
                   this);
  g_signal_connect(view, "drag-drop",
                   G_CALLBACK(+[](GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                                  FileDrops* self) -> gboolean {
                     self->on_drop(widget, context, x, y, time);
                     return TRUE;
                   }),
                   this);
  g_signal_connect(view, "drag-data-received",
                   G_CALLBACK(+[](GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint,
                                  guint time, FileDrops* self) {
                     // As with drag-leave, the view's own handler does not see this data.
                     g_signal_stop_emission_by_name(widget, "drag-data-received");
                     self->on_data(context, data, time);
                   }),
                   this);
}

// GTK 3 reports a drop as "leave" followed by "drop"; the page gets "leave" only when no drop follows.
void FileDrops::on_motion(GtkWidget* view, GdkDragContext* context, int x, int y, guint time) {
  drag_.x = x;
  drag_.y = y;
  if (!drag_.active) {
    // Until the requested paths arrive in on_data, announced stays false and further motions send
    // nothing.
    drag_ = DragState{true, false, false, x, y};
    gtk_drag_get_data(view, context, gdk_atom_intern_static_string("text/uri-list"), time);
  } else if (drag_.announced) {
    deliver_(drop_event_json("over", nullptr, x, y));
  }
  // Every motion offers a copy, whatever is dragged.
  gdk_drag_status(context, GDK_ACTION_COPY, time);
}

void FileDrops::on_leave() {
  // GTK emits drag-drop right after this leave, and on_drop sets dropping before the idle callback
  // runs, so the check below then does nothing.
  g_idle_add(
      [](gpointer data) -> gboolean {
        auto* self = static_cast<FileDrops*>(data);
        if (self->drag_.active && !self->drag_.dropping) {
          if (self->drag_.announced) self->deliver_(drop_event_json("leave", nullptr, 0, 0));
          self->drag_ = DragState{};
        }
        return G_SOURCE_REMOVE;
      },
      this);
}

void FileDrops::on_drop(GtkWidget* view, GdkDragContext* context, int x, int y, guint time) {
  // active is set here too, so a drop whose drag saw no motion still has its data handled in
  // on_data.
  drag_.active = true;
  drag_.dropping = true;
  drag_.x = x;
  drag_.y = y;
  gtk_drag_get_data(view, context, gdk_atom_intern_static_string("text/uri-list"), time);
}

void FileDrops::on_data(GdkDragContext* context, GtkSelectionData* data, guint time) {
  // Data arriving for a drag already reset is ignored.
  if (!drag_.active) return;
  const std::vector<std::string> paths = paths_from_uri_list(data);
  if (drag_.dropping) {
    if (!drag_.announced) deliver_(drop_event_json("enter", &paths, drag_.x, drag_.y));
    deliver_(drop_event_json("drop", &paths, drag_.x, drag_.y));
    // Reports the drop as successful without asking the source to delete its data.
    gtk_drag_finish(context, TRUE, FALSE, time);
    drag_ = DragState{};
  } else if (!drag_.announced) {
    drag_.announced = true;
    deliver_(drop_event_json("enter", &paths, drag_.x, drag_.y));
  }
}

}  // namespace quillmere::framework
