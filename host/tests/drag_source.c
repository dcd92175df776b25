/* A window that offers one file as a drag source, for the drop test: drag_source PATH X Y */
#include <gtk/gtk.h>
#include <stdlib.h>

/* URI of the file named by the first argument, set once in main before the main loop and read by
   every drag-data-get request. */
static gchar* file_uri;

/* Answers a drop target's request with a one-element URI list; the trailing NULL ends the array
   that gtk_selection_data_set_uris reads. */
static void give_uri(G_GNUC_UNUSED GtkWidget* widget, G_GNUC_UNUSED GdkDragContext* context, GtkSelectionData* data,
                     G_GNUC_UNUSED guint info, G_GNUC_UNUSED guint time, G_GNUC_UNUSED gpointer user_data) {
  gchar* uris[] = {file_uri, NULL};
  gtk_selection_data_set_uris(data, uris);
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  /* Checked after gtk_init has taken GTK's own options out of argv, so PATH, X and Y must all
     remain; fewer gives exit status 2. */
  if (argc < 4) return 2;
  file_uri = g_filename_to_uri(argv[1], NULL, NULL);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag-source");
  gtk_window_set_default_size(GTK_WINDOW(window), 160, 160);
  /* atoi gives 0 for text that is not a number, so a bad X or Y puts that edge at 0. */
  gtk_window_move(GTK_WINDOW(window), atoi(argv[2]), atoi(argv[3]));
  GtkWidget* box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(box), gtk_label_new("drag me"));
  gtk_container_add(GTK_CONTAINER(window), box);
  /* No targets are given here because gtk_drag_source_add_uri_targets adds the URI-list target
     next; only the first button starts a drag, and only copying is offered. */
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, NULL, 0, GDK_ACTION_COPY);
  gtk_drag_source_add_uri_targets(box);
  g_signal_connect(box, "drag-data-get", G_CALLBACK(give_uri), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
