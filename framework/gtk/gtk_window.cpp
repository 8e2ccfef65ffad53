#include "framework/gtk/gtk_window.h"

#include <cmath>
#include <string>

#include "url/url.h"

namespace fw::gtk {
namespace {

int logical_pixels(double value) {
  if (!std::isfinite(value) || value < 1) return 1;
  if (value > 1e6) return 1000000;
  return static_cast<int>(std::lround(value));
}

void add_document_start_script(WebKitUserContentManager* manager, const std::string& source) {
  if (source.empty()) return;
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

}  // namespace

std::string window_uri(const WindowAddress& address) {
  if (const auto* page = std::get_if<AppPage>(&address)) {
    std::string_view path = page->path;
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    return std::string(kAssetScheme) + "://localhost/" + std::string(path);
  }
  return std::get<url::Url>(address).href();
}

GtkWebviewWindow::GtkWebviewWindow(const EngineSetup& engine, WindowEvents events)
    : engine_(engine), events_(std::move(events)) {}

platform::Result<std::unique_ptr<NativeWindow>> GtkWebviewWindow::create(const EngineSetup& engine,
                                                                         const WindowConfig& config,
                                                                         WindowEvents events) {
  std::unique_ptr<GtkWebviewWindow> self(new GtkWebviewWindow(engine, std::move(events)));

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!window) return platform::Error{"the toolkit could not create a window"};
  self->window_ = GTK_WINDOW(window);
  gtk_window_set_title(self->window_, config.title.c_str());
  gtk_window_set_role(self->window_, config.label.c_str());
  gtk_window_set_default_size(self->window_, logical_pixels(config.width),
                              logical_pixels(config.height));
  if (config.min_width || config.min_height) {
    GdkGeometry hints{};
    hints.min_width = config.min_width ? logical_pixels(*config.min_width) : 1;
    hints.min_height = config.min_height ? logical_pixels(*config.min_height) : 1;
    gtk_window_set_geometry_hints(self->window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  if (!config.focus) gtk_window_set_focus_on_map(self->window_, FALSE);

  GObjectPtr<WebKitUserContentManager> scripts(webkit_user_content_manager_new());
  for (const std::string& source : engine.page_api_scripts) {
    add_document_start_script(scripts.get(), source);
  }
  add_document_start_script(scripts.get(), config.initialization_script);

  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", engine.context,
                                            "user-content-manager", scripts.get(), nullptr));
  self->webview_ = WEBKIT_WEB_VIEW(view);
  gtk_container_add(GTK_CONTAINER(window), view);

  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), self.get());
  if (engine.trusted_certificate) {
    g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_error), self.get());
  }

  if (config.maximized) gtk_window_maximize(self->window_);
  gtk_widget_show(view);
  if (config.visible) gtk_widget_show(window);

  webkit_web_view_load_uri(self->webview_, window_uri(config.address).c_str());
  return std::unique_ptr<NativeWindow>(std::move(self));
}

GtkWebviewWindow::~GtkWebviewWindow() {
  if (window_) {
    g_signal_handlers_disconnect_by_data(window_, this);
    if (webview_) g_signal_handlers_disconnect_by_data(webview_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
}

void GtkWebviewWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<GtkWebviewWindow*>(data);
  g_signal_handlers_disconnect_by_data(self->window_, self);
  if (self->webview_) g_signal_handlers_disconnect_by_data(self->webview_, self);
  self->window_ = nullptr;
  self->webview_ = nullptr;
  if (self->events_.destroyed) self->events_.destroyed();
}

// Test builds trust one certificate for every host: allow it for the failing host and retry.
gboolean GtkWebviewWindow::on_tls_error(WebKitWebView* view, gchar* uri,
                                        GTlsCertificate* certificate, GTlsCertificateFlags,
                                        gpointer data) {
  auto* self = static_cast<GtkWebviewWindow*>(data);
  if (!certificate ||
      !g_tls_certificate_is_same(certificate, self->engine_.trusted_certificate.get())) {
    return FALSE;
  }
  auto parsed = url::parse(uri ? uri : "");
  if (!parsed || !parsed->host()) return FALSE;
  std::string host(*parsed->host());
  webkit_web_context_allow_tls_certificate_for_host(self->engine_.context, certificate,
                                                    host.c_str());
  webkit_web_view_load_uri(view, uri);
  return TRUE;
}

platform::Status GtkWebviewWindow::show() {
  gtk_widget_show(GTK_WIDGET(window_));
  return platform::ok_status();
}

platform::Status GtkWebviewWindow::hide() {
  gtk_widget_hide(GTK_WIDGET(window_));
  return platform::ok_status();
}

platform::Status GtkWebviewWindow::set_focus() {
  gtk_window_present(window_);
  return platform::ok_status();
}

bool GtkWebviewWindow::is_visible() const { return gtk_widget_get_visible(GTK_WIDGET(window_)); }

bool GtkWebviewWindow::is_maximized() const { return gtk_window_is_maximized(window_); }

std::optional<std::string> GtkWebviewWindow::current_url() const {
  const gchar* uri = webkit_web_view_get_uri(webview_);
  if (!uri) return std::nullopt;
  return std::string(uri);
}

void GtkWebviewWindow::close() { gtk_window_close(window_); }

}  // namespace fw::gtk
