// The least a GTK 3 + WebKitGTK program does to show a page: a hidden window with one web view
// that loads a small static page from a custom scheme and is shown once the page has loaded. It
// makes the program's drawing choices (CPU drawing without a GPU, laid out at its size while
// hidden). bench/peers.sh times it beside the editors as the platform's own floor for opening.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "platform/gpu_rendering.hpp"

namespace {

// About one screen of text, like the first screen of a short document.
std::string page_html() {
  std::string html =
      "<!DOCTYPE html><html><head><meta charset='UTF-8'><style>body{font:16px sans-serif;margin:40px 15%}"
      "</style></head><body><h1>Opening line</h1>";
  for (int i = 1; i <= 12; ++i)
    html += "<h2>Section " + std::to_string(i) + "</h2><p>Paragraph " + std::to_string(i) +
            " with <em>emphasis</em>, <strong>strong text</strong> and <code>inline code</code>. The reader keeps "
            "going through the text of this section.</p>";
  return html + "</body></html>";
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  static const std::string html = page_html();
  GInputStream* stream = g_memory_input_stream_new_from_data(html.data(), static_cast<gssize>(html.size()), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(html.size()), "text/html");
  g_object_unref(stream);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  quillmere::platform::prefer_cpu_rendering_without_gpu();
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "floor", serve, nullptr, nullptr);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show(view);
  GtkAllocation allocation{0, 0, 1200, 800};
  gtk_widget_size_allocate(view, &allocation);
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, GtkWidget* window) {
                     if (event == WEBKIT_LOAD_FINISHED) gtk_widget_show(window);
                   }),
                   window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "floor://page/index.html");
  gtk_main();
  return 0;
}
