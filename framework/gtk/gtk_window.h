// A GTK toplevel that owns one WebKit webview.
#pragma once

#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <utility>

#include "framework/asset_scheme_name.h"
#include "framework/backend.h"
#include "framework/gtk/gobject_ptr.h"

namespace fw::gtk {

struct EngineSetup;

// Memory for request bodies: one buffer, grown as needed, kept as kIpcKeptBytes says.
struct IpcBodyBuffer {
  std::unique_ptr<char[]> bytes;
  std::size_t room = 0;

  // Called after each message of the window, whichever way it came.
  void message_read(std::size_t size) {
    if (ipc_buffer_outgrown(room, size)) *this = IpcBodyBuffer();
  }
};

class GtkWebviewWindow final : public NativeWindow {
 public:
  static base::Result<std::unique_ptr<NativeWindow>> create(const EngineSetup& engine,
                                                            const WindowConfig& config,
                                                            WindowEvents events);
  ~GtkWebviewWindow() override;

  base::Status show() override;
  base::Status hide() override;
  base::Status set_focus() override;
  bool is_visible() const override;
  bool is_maximized() const override;
  std::optional<std::string> current_url() const override;
  void evaluate_script(const std::string& script) override;
  // Queries and toggles of the core plugins: gtk_window_facts.cpp.
  WindowFacts facts() const override;
  std::optional<MonitorFacts> monitor_at(Position point) const override;
  base::Status toggle_maximize() override;
  base::Status toggle_devtools() override;
  base::Status set_fullscreen(bool on) override;
  base::Status maximize() override;
  base::Status unmaximize() override;
  base::Status set_size(Size logical) override;
  base::Status center() override;
  base::Status set_decorations(bool on) override;
  void load_html(const std::string& html) override;
  base::Status navigate(const std::string& address) override;
  base::Status clear_browsing_data() override;
  void close() override;

 private:
  GtkWebviewWindow(const EngineSetup& engine, WindowEvents events);
  static void on_destroy(GtkWidget* widget, gpointer self);
  static gboolean on_focus(GtkWidget* widget, GdkEventFocus* event, gpointer self);
  static void on_data_cleared(GObject* manager, GAsyncResult* result, gpointer lifetime);
  static gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri,
                                 GError* error, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  friend bool serve_ipc_request(WebKitURISchemeRequest* request);
  static gboolean on_ipc_message(WebKitUserContentManager* manager, JSCValue* value,
                                 WebKitScriptMessageReply* reply, gpointer self);
  static gboolean on_tls_error(WebKitWebView* view, gchar* uri, GTlsCertificate* certificate,
                               GTlsCertificateFlags errors, gpointer self);

  const EngineSetup& engine_;
  WindowEvents events_;
  GtkWindow* window_ = nullptr;  // owned by GTK's toplevel list until destroyed
  WebKitWebView* webview_ = nullptr;
  GObjectPtr<WebKitUserContentManager> scripts_;
  // The size last asked for, until the window system confirms a size: GTK reports the
  // old size until then, and centring must use the new one.
  std::optional<std::pair<int, int>> requested_size_;
  // Clearings of browsing data still running, and the load that waits for them.
  int clears_running_ = 0;
  std::optional<std::string> waiting_load_;
  // The last IPC request body, kept for the next one so that a stream of big calls reuses
  // its memory; each body is parsed before its request handler returns.
  IpcBodyBuffer ipc_body_;
  // Outlives the window for callbacks that may come after it is gone.
  std::shared_ptr<GtkWebviewWindow*> lifetime_ = std::make_shared<GtkWebviewWindow*>(this);
};

// Serves a command call posted to "app://ipc/" by a page of one of our windows (big
// messages travel faster as a request body than as a script message). False when the
// request is not such a call.
bool serve_ipc_request(WebKitURISchemeRequest* request);

// The name of the script message handler that carries command calls.
inline constexpr const char* kIpcHandlerName = "desktopShellIpc";

// Engine-wide objects shared by every window.
struct EngineSetup {
  GObjectPtr<WebKitWebContext> context;
  GObjectPtr<GTlsCertificate> trusted_certificate;  // test builds only
  std::vector<std::string> page_api_scripts;
  // Runs a closure on the loop thread: at once when already there, else queued.
  std::function<void(std::function<void()>)> on_loop;
};

// The URI the webview loads for a window address.
std::string window_uri(const WindowAddress& address);

}  // namespace fw::gtk
