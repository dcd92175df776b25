/*
 * Answers the page's dialog operations with GTK dialogs. Open and save show a native file chooser
 * set up from the options JSON (title, filters, default path) and resolve with the chosen path as
 * a JSON string, or null. Message and confirm show a modal box titled box_title_: a message
 * resolves at once, and a confirm resolves true or false on the user's choice. A pending reply
 * waits on the heap until the dialog's response signal answers and frees it.
 */
#include "framework/dialog_component.hpp"

#include <simdjson.h>

#include "framework/gobject_ptr.hpp"
#include "util/json_writer.hpp"

namespace quillmere::framework {
namespace {

simdjson::dom::element parse_options(simdjson::dom::parser& parser, const std::string& json) {
  simdjson::dom::element root;
  static const simdjson::padded_string empty_object("{}", 2);
  // Options that fail to parse act as an empty object, so every lookup below misses.
  if (parser.parse(json).get(root)) root = parser.parse(empty_object).value_unsafe();
  return root;
}

std::string text_option(simdjson::dom::element options, const char* key) {
  std::string_view text;
  // A missing or non-string member gives an empty string.
  return options[key].get(text) ? std::string() : std::string(text);
}

void add_filters(GtkFileChooser* chooser, simdjson::dom::element options) {
  simdjson::dom::array filters;
  if (options["filters"].get(filters)) return;
  for (simdjson::dom::element entry : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    // A filter with no name option gets an empty name, and one with no extensions list adds no
    // pattern.
    gtk_file_filter_set_name(filter, text_option(entry, "name").c_str());
    simdjson::dom::array extensions;
    if (!entry["extensions"].get(extensions))
      for (simdjson::dom::element extension : extensions) {
        std::string_view text;
        if (extension.get(text)) continue;
        // GTK patterns are case-sensitive; a suffix in any letter case is what users expect.
        std::string pattern = "*.";
        // For "Md" the pattern is "*.[mM][dD]". Other characters stay as they are, so "tar.gz"
        // gives "*.[tT][aA][rR].[gG][zZ]".
        for (char c : text) {
          if (g_ascii_isalpha(c))
            pattern += std::string("[") + g_ascii_tolower(c) + g_ascii_toupper(c) + "]";
          else
            pattern += c;
        }
        gtk_file_filter_add_pattern(filter, pattern.c_str());
      }
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

void run_file_dialog(GtkFileChooserAction action, const std::string& options_json, CommandReply reply, GtkWindow* owner) {
  simdjson::dom::parser parser;
  simdjson::dom::element options = parse_options(parser, options_json);
  const std::string title = text_option(options, "title");
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(title.empty() ? nullptr : title.c_str(), owner, action,
                                                             nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  add_filters(chooser, options);
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    const std::string proposed = text_option(options, "defaultPath");
    // A path with a slash is split: "/notes/a.md" sets folder "/notes" and name "a.md". A bare
    // name sets only the name.
    if (proposed.find('/') != std::string::npos) {
      GCharPtr folder(g_path_get_dirname(proposed.c_str()));
      GCharPtr name(g_path_get_basename(proposed.c_str()));
      gtk_file_chooser_set_current_folder(chooser, folder.get());
      gtk_file_chooser_set_current_name(chooser, name.get());
    } else if (!proposed.empty()) {
      gtk_file_chooser_set_current_name(chooser, proposed.c_str());
    }
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  // The reply moves to the heap because the dialog answers after this function returns.
  auto* pending = new CommandReply(std::move(reply));
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, CommandReply* reply) {
                     std::string answer = "null";
                     if (response == GTK_RESPONSE_ACCEPT) {
                       GCharPtr path(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
                       // Cancel, or accept without a filename, leaves the answer null.
                       if (path) answer = json::string_value(path.get());
                     }
                     reply->resolve(answer);
                     delete reply;
                     // Releases the dialog created by gtk_file_chooser_native_new once its
                     // response is handled.
                     g_object_unref(dialog);
                   }),
                   pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void run_box(const std::string& title, const std::string& text, bool confirm, CommandReply reply, GtkWindow* owner) {
  GtkWidget* box = gtk_message_dialog_new(owner, GTK_DIALOG_DESTROY_WITH_PARENT,
                                          confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                                          confirm ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), title.c_str());
  if (confirm) gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  gtk_window_set_modal(GTK_WINDOW(box), TRUE);
  // A message box returns at once; a confirm box answers when the user decides.
  CommandReply* pending = nullptr;
  if (confirm)
    pending = new CommandReply(std::move(reply));
  else
    reply.resolve("null");
  // A message box passes a null reply pointer, so its handler only destroys the box.
  g_signal_connect(box, "response", G_CALLBACK(+[](GtkDialog* box, gint response, CommandReply* reply) {
                     if (reply) {
                       // Only OK counts as yes; Cancel, closing the box or any other response
                       // gives false.
                       reply->resolve(response == GTK_RESPONSE_OK ? "true" : "false");
                       delete reply;
                     }
                     gtk_widget_destroy(GTK_WIDGET(box));
                   }),
                   pending);
  gtk_widget_show(box);
}

}  // namespace

bool DialogComponent::handles(std::string_view operation) const {
  return operation == "dialog.open" || operation == "dialog.save" || operation == "dialog.message" ||
         operation == "dialog.confirm";
}

void DialogComponent::handle(FrameworkCall call) {
  if (call.operation == "dialog.open" || call.operation == "dialog.save") {
    // Open and save take the options JSON whole, while the boxes below read only its text option.
    run_file_dialog(call.operation == "dialog.open" ? GTK_FILE_CHOOSER_ACTION_OPEN : GTK_FILE_CHOOSER_ACTION_SAVE,
                    call.options_json, call.reply, call.owner);
    return;
  }
  simdjson::dom::parser parser;
  const std::string text = text_option(parse_options(parser, call.options_json), "text");
  // Only dialog.confirm gets OK and Cancel; dialog.message gets a single OK.
  run_box(box_title_, text, call.operation == "dialog.confirm", call.reply, call.owner);
}

}  // namespace quillmere::framework
