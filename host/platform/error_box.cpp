#include "platform/error_box.hpp"

#include <gtk/gtk.h>

#include <iostream>

namespace quillmere::platform {

void show_error_box(const std::string& caption, const std::string& text) {
  if (!gtk_init_check(nullptr, nullptr)) {
    std::cerr << caption << "\n" << text << std::endl;
    return;
  }
  // Passing the text through "%s" keeps any "%" in it from being read as a format directive.
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), caption.c_str());
  gtk_dialog_run(GTK_DIALOG(box));
  // The pending events are then run so the destroyed box leaves the screen before the function
  // returns.
  gtk_widget_destroy(box);
  while (gtk_events_pending()) gtk_main_iteration();
}

}  // namespace quillmere::platform
