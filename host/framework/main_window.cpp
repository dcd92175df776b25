#include "framework/main_window.hpp"

#include <simdjson.h>

#include <cstdio>
#include <string_view>

#include "framework/bridge_scripts.hpp"
#include "framework/bridge_transport.hpp"
#include "framework/main_thread.hpp"
#include "framework/page_scheme.hpp"
#include "framework/panic_edge.hpp"
#include "framework/url_launcher_component.hpp"
#include "platform/app_data_folder.hpp"
#include "platform/gpu_rendering.hpp"
#include "platform/own_folder.hpp"
#include "util/json_writer.hpp"

namespace quillmere::framework {
namespace {

// Holds the page's pending request until its reply is answered on the main loop.
CommandReply reply_for(WebKitURISchemeRequest* request) {
  auto pending = std::shared_ptr<WebKitURISchemeRequest>(
      WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)), [](WebKitURISchemeRequest* r) { g_object_unref(r); });
  return CommandReply([pending](ReplyKind kind, std::string body) {
    run_on_main([pending, kind, body = std::move(body)]() mutable {
      finish_bridge_request(pending.get(), page_origin, kind, std::move(body));
    });
  });
}

std::optional<std::string> option_text(const std::string& options_json, std::string_view key) {
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (parser.parse(options_json).get(root)) return std::nullopt;
  std::string_view text;
  if (root[key].get(text)) return std::nullopt;
  return std::string(text);
}

bool is_in_list(const std::vector<std::string>& list, std::string_view item) {
  for (const auto& entry : list)
    if (entry == item) return true;
  return false;
}

void serve_page_file(WebKitURISchemeRequest* request, gpointer data) {
  const auto* context = static_cast<const AppContext*>(data);
  const EmbeddedFile* file = resolve_page_file(*context->page_files, webkit_uri_scheme_request_get_path(request));
  std::optional<std::string> bytes = file ? decompress(*file) : std::nullopt;
  if (!bytes) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "page file not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const gsize size = bytes->size();
  auto* heap = new std::string(std::move(*bytes));
  GBytes* body = g_bytes_new_with_free_func(heap->data(), size, [](gpointer p) { delete static_cast<std::string*>(p); }, heap);
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
  g_bytes_unref(body);
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  const std::string type = content_type_for(file->path);
  webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  // Headers given to the response replace the content type set above, so it goes in again; module
  // scripts of a custom scheme load only with an explicit grant of the page's own origin.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", std::string(page_origin).c_str());
  for (const auto& [name, value] : context->response_headers)
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  if (type == "text/html") {
    const std::string policy = policy_text(context->content_security_policy, file->script_hashes);
    soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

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

std::string drop_event_json(std::string_view type, const std::vector<std::string>* paths, int x, int y) {
  std::string json = "{\"type\":";
  json::append_string(json, type);
  if (paths) json += ",\"paths\":" + json::string_list(*paths);
  if (type != "leave") json += ",\"position\":{\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) + "}";
  return json + "}";
}

}  // namespace

MainWindow::MainWindow(std::weak_ptr<AppCore> core, const MainWindowSettings& settings)
    : core_(std::move(core)), label_(settings.label), page_uri_(std::string(page_origin) + "/" + settings.page) {
  auto app = core_.lock();
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, settings.title.c_str());
  gtk_window_set_default_size(window_, settings.width, settings.height);
  GdkGeometry limits{};
  limits.min_width = settings.min_width;
  limits.min_height = settings.min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  if (app->context.window_icon_rgba.size() == 16 * 16 * 4) {
    GObjectPtr<GdkPixbuf> icon(gdk_pixbuf_new_from_data(app->context.window_icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                         16, 16, 16 * 4, nullptr, nullptr));
    gtk_window_set_icon(window_, icon.get());
  }
  create_web_view();
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(web_view_));
  gtk_widget_show(GTK_WIDGET(web_view_));
  // A hidden window allocates nothing, so the page would lay out at 0 x 0 until it is shown and
  // then again at its size. At its size from the start, the first screen it draws is the one shown.
  GtkAllocation allocation{0, 0, settings.width, settings.height};
  gtk_widget_size_allocate(GTK_WIDGET(web_view_), &allocation);
  connect_signals();
  webkit_web_view_load_uri(web_view_, page_uri_.c_str());
  if (settings.visible_at_creation) show();
}

MainWindow::~MainWindow() {
  if (content_manager_) g_signal_handlers_disconnect_by_data(content_manager_.get(), this);
  if (context_) g_signal_handlers_disconnect_by_data(context_.get(), this);
}

void MainWindow::create_web_view() {
  auto app = core_.lock();
  const std::string base = platform::local_app_data_folder();
  const std::string data_folder = (base.empty() ? "" : base + "/") + app->context.identifier;
  // The page's storage (the recent list among it) is kept only in a folder of the user's own;
  // where another user holds that name (in the temporary folder, say), nothing outlives the run.
  const bool keeps_data = platform::make_own_folder(data_folder);
  if (!keeps_data) std::fputs(("Not keeping the page's data: " + data_folder + " is not a folder of this user's own\n").c_str(), stderr);
  GObjectPtr<WebKitWebsiteDataManager> data_manager(
      keeps_data ? webkit_website_data_manager_new("base-data-directory", data_folder.c_str(), "base-cache-directory",
                                                   (data_folder + "/cache").c_str(), nullptr)
                 : webkit_website_data_manager_new_ephemeral());
  platform::prefer_cpu_rendering_without_gpu();
  context_.reset(webkit_web_context_new_with_website_data_manager(data_manager.get()));
  const std::string scheme(page_scheme);
  webkit_web_context_register_uri_scheme(context_.get(), scheme.c_str(), serve_page_file, &app->context, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
  // Local, so that the page may show images of the user's documents through file URLs.
  webkit_security_manager_register_uri_scheme_as_local(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  // The page's calls to the host: a scheme of its own, which only the page's origin may fetch.
  const std::string bridge(bridge_scheme);
  webkit_web_context_register_uri_scheme(
      context_.get(), bridge.c_str(),
      [](WebKitURISchemeRequest* request, gpointer self) {
        run_at_main_loop_edge([&] { static_cast<MainWindow*>(self)->on_bridge_request(request); });
      },
      this, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(security, bridge.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, bridge.c_str());

  content_manager_.reset(webkit_user_content_manager_new());
  std::vector<std::string_view> scripts{"/core.js"};
  for (const auto& component : app->components)
    if (!component->page_script().empty()) scripts.push_back(component->page_script());
  for (std::string_view name : scripts) {
    std::string source = bridge_script(name);
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_manager_.get(), script);
    webkit_user_script_unref(script);
  }

  if (app->automation) webkit_web_context_set_automation_allowed(context_.get(), TRUE);
  web_view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager",
                                           content_manager_.get(), "is-controlled-by-automation",
                                           app->automation ? TRUE : FALSE, nullptr));
  // A local scheme's page is kept apart even from its own origin unless file access is allowed, and
  // then cannot start a worker. The page's policy still decides what it loads: no file is read by
  // script, since no script, worker or connection source names file URLs.
  webkit_settings_set_allow_file_access_from_file_urls(webkit_web_view_get_settings(web_view_), TRUE);
}

void MainWindow::connect_signals() {
  g_signal_connect(window_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, MainWindow* self) -> gboolean {
                     self->ask_page_to_close();
                     return TRUE;
                   }),
                   this);
  // Script and WebDriver closes reach the view, not the window.
  g_signal_connect(web_view_, "close", G_CALLBACK(+[](WebKitWebView*, MainWindow* self) { self->ask_page_to_close(); }),
                   this);
  // The program ends with its last window, without clean-up: threads may still be working.
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, MainWindow* self) {
                     self->window_ = nullptr;
                     self->web_view_ = nullptr;
                     auto app = self->core_.lock();
                     if (!app) return;
                     for (const auto& [label, window] : app->windows)
                       if (window->window_) return;
                     end_process(0);
                   }),
                   this);
  // The page is loaded once and never navigates: a reload or a link followed inside the view would
  // start the page again and lose unsaved work. Frames get no documents of their own beyond srcdoc
  // text, and the page opens no window of its own.
  g_signal_connect(web_view_, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  MainWindow* self) -> gboolean {
                     if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
                     auto* action = webkit_navigation_policy_decision_get_navigation_action(
                         WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                     const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                     const std::string_view target = uri ? uri : "";
                     const bool first_load = !self->page_requested_ && target == self->page_uri_;
                     // A fragment of the page scrolls within it and loads nothing.
                     const bool in_page = self->page_requested_ && target.starts_with(self->page_uri_ + "#");
                     if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
                         (first_load || in_page || target == "about:srcdoc")) {
                       if (first_load) self->page_requested_ = true;
                       webkit_policy_decision_use(decision);
                     } else {
                       webkit_policy_decision_ignore(decision);
                     }
                     return TRUE;
                   }),
                   this);
  g_signal_connect(web_view_, "drag-motion",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, gint x, gint y, guint time, MainWindow* self)
                                  -> gboolean {
                     self->on_drag_motion(context, x, y, time);
                     return TRUE;
                   }),
                   this);
  g_signal_connect(web_view_, "drag-leave", G_CALLBACK(+[](GtkWidget* widget, GdkDragContext*, guint, MainWindow* self) {
                     g_signal_stop_emission_by_name(widget, "drag-leave");
                     self->on_drag_leave();
                   }),
                   this);
  g_signal_connect(web_view_, "drag-drop",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, gint x, gint y, guint time, MainWindow* self)
                                  -> gboolean {
                     self->on_drag_drop(context, x, y, time);
                     return TRUE;
                   }),
                   this);
  g_signal_connect(web_view_, "drag-data-received",
                   G_CALLBACK(+[](GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint,
                                  guint time, MainWindow* self) {
                     g_signal_stop_emission_by_name(widget, "drag-data-received");
                     self->on_drag_data(context, data, time);
                   }),
                   this);
  if (core_.lock()->automation) {
    g_signal_connect(context_.get(), "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, MainWindow* self) {
                       WebKitApplicationInfo* info = webkit_application_info_new();
                       webkit_application_info_set_name(info, "Quillmere");
                       webkit_application_info_set_version(info, 1, 3, 0);
                       webkit_automation_session_set_application_info(session, info);
                       webkit_application_info_unref(info);
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, MainWindow* self) -> WebKitWebView* {
                                          return self->web_view_;
                                        }),
                                        self);
                     }),
                     this);
  }
}

bool MainWindow::is_page_origin() const {
  const char* uri = web_view_ ? webkit_web_view_get_uri(web_view_) : nullptr;
  const std::string own = std::string(page_origin) + "/";
  return uri && std::string_view(uri).substr(0, own.size()) == own;
}

// Only the page itself, in the web view's top frame, may reach the host. Frames have the web view
// and the bridge scheme too, but the bridge script is in the top frame only, and a sandboxed
// frame's requests carry the opaque origin "null".
bool MainWindow::is_from_page(WebKitURISchemeRequest* request) const {
  if (webkit_uri_scheme_request_get_web_view(request) != web_view_ || !is_page_origin()) return false;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  return method && std::string_view(method) == "POST" && origin && std::string_view(origin) == page_origin;
}

void MainWindow::on_bridge_request(WebKitURISchemeRequest* request) {
  CommandReply answer = reply_for(request);
  auto app = core_.lock();
  // "/<kind>", or "/<kind>/<call>" for the last part of a body sent in pieces ("/piece/<call>").
  std::string_view kind = webkit_uri_scheme_request_get_path(request);
  const std::size_t call_at = kind.find('/', 1);
  const std::string pieced_call(call_at == std::string_view::npos ? std::string_view() : kind.substr(call_at + 1));
  kind = kind.substr(0, call_at);
  if (!app || !is_from_page(request) || (call_at != std::string_view::npos && pieced_call.empty())) {
    answer.reject("message refused");
    return;
  }
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const goffset told = headers ? soup_message_headers_get_content_length(headers) : 0;
  const size_t size = told > 0 ? static_cast<size_t>(told) : 0;
  GObjectPtr<GInputStream> body(webkit_uri_scheme_request_get_http_body(request));
  if (kind == "/piece") {
    if (pieced_call.empty() || !body_pieces_.add(pieced_call, body.get(), size))
      answer.reject("message refused");
    else
      answer.resolve("null");
    return;
  }
  std::optional<BridgeMessage> message =
      pieced_call.empty() ? read_bridge_message(body.get(), size) : body_pieces_.finish(pieced_call, body.get(), size);
  // Only a command's argument object has text members.
  if (!message || (kind != "/framework" && kind != "/command" && kind != "/bytes") ||
      (kind != "/command" && !message->texts.empty())) {
    answer.reject("message refused");
    return;
  }
  if (kind == "/framework") {
    on_framework_call(message->name, std::move(message->payload), answer);
    return;
  }
  CommandPayload payload{kind == "/bytes" ? CommandPayload::Kind::bytes : CommandPayload::Kind::json,
                         std::move(message->payload), std::move(message->texts)};
  CommandCall call{message->name, std::move(payload), answer, HostAppHandle(app)};
  if (!app->dispatcher || !app->dispatcher(std::move(call))) answer.reject("Command " + message->name + " not found");
}

void MainWindow::on_framework_call(const std::string& operation, std::string options, CommandReply reply) {
  auto app = core_.lock();
  const Capability& capability = app->context.capability;
  const std::string label = option_text(options, "label").value_or(label_);
  if (!is_in_list(capability.operations, operation) || !is_in_list(capability.windows, label) || label != label_) {
    reply.reject(operation + " not allowed");
    return;
  }
  if (operation == "window.show") {
    show();
    reply.resolve("null");
    return;
  }
  if (operation == "window.destroy") {
    reply.resolve("null");
    destroy();
    return;
  }
  if (operation == "opener.open_url" && !is_url_in_scope(capability.url_scope, option_text(options, "url").value_or(""))) {
    reply.reject("url not allowed by the scope");
    return;
  }
  for (const auto& component : app->components) {
    if (component->handles(operation)) {
      component->handle(FrameworkCall{operation, std::move(options), reply, window_});
      return;
    }
  }
  reply.reject(operation + " not found");
}

bool MainWindow::is_shown() const { return window_ && gtk_widget_get_visible(GTK_WIDGET(window_)); }

void MainWindow::show() {
  if (!window_) return;
  gtk_widget_show(GTK_WIDGET(window_));
  gtk_window_present(window_);
}

void MainWindow::destroy() {
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
}

void MainWindow::ask_page_to_close() {
  if (!web_view_) return;
  webkit_web_view_call_async_javascript_function(
      web_view_, "return await window.__quillmereBridge.closeRequested();", -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* self = static_cast<MainWindow*>(data);
        GError* error = nullptr;
        GObjectPtr<JSCValue> value(
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error));
        // A page that cannot answer cannot keep the window open.
        const bool close = error || !value || !jsc_value_is_boolean(value.get()) || jsc_value_to_boolean(value.get());
        if (error) g_error_free(error);
        if (close) self->destroy();
      },
      this);
}

void MainWindow::emit_event(const std::string& name, const std::string& json_payload) {
  if (!web_view_) return;
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&arguments, "{sv}", "name", g_variant_new_string(name.c_str()));
  g_variant_builder_add(&arguments, "{sv}", "payload", g_variant_new_string(json_payload.c_str()));
  webkit_web_view_call_async_javascript_function(web_view_, "window.__quillmereBridge.deliverEvent(name, payload);", -1,
                                                 g_variant_builder_end(&arguments), nullptr, nullptr, nullptr, nullptr,
                                                 nullptr);
}

void MainWindow::deliver_drop(const std::string& event_json) {
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&arguments, "{sv}", "event", g_variant_new_string(event_json.c_str()));
  webkit_web_view_call_async_javascript_function(web_view_, "window.__quillmereBridge.deliverDrop(event);", -1,
                                                 g_variant_builder_end(&arguments), nullptr, nullptr, nullptr, nullptr,
                                                 nullptr);
}

// GTK 3 reports a drop as "leave" followed by "drop"; the page gets "leave" only when no drop follows.
void MainWindow::on_drag_motion(GdkDragContext* context, int x, int y, guint time) {
  drag_.x = x;
  drag_.y = y;
  if (!drag_.active) {
    drag_ = DragState{true, false, false, x, y};
    gtk_drag_get_data(GTK_WIDGET(web_view_), context, gdk_atom_intern_static_string("text/uri-list"), time);
  } else if (drag_.announced) {
    deliver_drop(drop_event_json("over", nullptr, x, y));
  }
  gdk_drag_status(context, GDK_ACTION_COPY, time);
}

void MainWindow::on_drag_leave() {
  g_idle_add(
      [](gpointer data) -> gboolean {
        auto* self = static_cast<MainWindow*>(data);
        if (self->drag_.active && !self->drag_.dropping) {
          if (self->drag_.announced) self->deliver_drop(drop_event_json("leave", nullptr, 0, 0));
          self->drag_ = DragState{};
        }
        return G_SOURCE_REMOVE;
      },
      this);
}

void MainWindow::on_drag_drop(GdkDragContext* context, int x, int y, guint time) {
  drag_.active = true;
  drag_.dropping = true;
  drag_.x = x;
  drag_.y = y;
  gtk_drag_get_data(GTK_WIDGET(web_view_), context, gdk_atom_intern_static_string("text/uri-list"), time);
}

void MainWindow::on_drag_data(GdkDragContext* context, GtkSelectionData* data, guint time) {
  if (!drag_.active) return;
  const std::vector<std::string> paths = paths_from_uri_list(data);
  if (drag_.dropping) {
    if (!drag_.announced) deliver_drop(drop_event_json("enter", &paths, drag_.x, drag_.y));
    deliver_drop(drop_event_json("drop", &paths, drag_.x, drag_.y));
    gtk_drag_finish(context, TRUE, FALSE, time);
    drag_ = DragState{};
  } else if (!drag_.announced) {
    drag_.announced = true;
    deliver_drop(drop_event_json("enter", &paths, drag_.x, drag_.y));
  }
}

}  // namespace quillmere::framework
