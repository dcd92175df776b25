#include "framework/main_window.hpp"

#include <cstdio>
#include <string_view>

#include "framework/bridge_scripts.hpp"
#include "framework/main_thread.hpp"
#include "framework/page_files.hpp"
#include "framework/page_scheme.hpp"
#include "framework/panic_edge.hpp"
#include "framework/web_extensions.hpp"
#include "platform/app_data_folder.hpp"
#include "platform/gpu_rendering.hpp"
#include "platform/own_folder.hpp"

namespace quillmere::framework {
namespace {

// The automation session names the program with its version's three numbers.
void name_application(WebKitAutomationSession* session, const AppContext& context) {
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(context.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, context.product_name.c_str());
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
}

}  // namespace

MainWindow::MainWindow(std::weak_ptr<AppCore> core, const MainWindowSettings& settings)
    : core_(std::move(core)),
      label_(settings.label),
      navigation_(std::string(page_origin) + "/" + settings.page),
      bridge_(core_, *this) {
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
  webkit_web_view_load_uri(web_view_, navigation_.page_uri().c_str());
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
  // Before any web process starts, so that every one of them (the automation session's too)
  // loads the file guard.
  webkit_web_context_set_web_extensions_directory(context_.get(), web_extensions_folder().c_str());
  const std::string scheme(page_scheme);
  webkit_web_context_register_uri_scheme(
      context_.get(), scheme.c_str(),
      [](WebKitURISchemeRequest* request, gpointer context) {
        serve_page_file(request, *static_cast<const AppContext*>(context));
      },
      &app->context, nullptr);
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
        run_at_main_loop_edge([&] { static_cast<MainWindow*>(self)->bridge_.route(request); });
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
  navigation_.watch(web_view_);
  require_file_guard(web_view_);
  drops_ = std::make_unique<FileDrops>(web_view_, [this](const std::string& event_json) { deliver_drop(event_json); });
  if (core_.lock()->automation) {
    g_signal_connect(context_.get(), "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, MainWindow* self) {
                       name_application(session, self->core_.lock()->context);
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, MainWindow* self) -> WebKitWebView* {
                                          return self->web_view_;
                                        }),
                                        self);
                     }),
                     this);
  }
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

}  // namespace quillmere::framework
