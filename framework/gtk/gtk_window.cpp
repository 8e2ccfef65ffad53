#include "framework/gtk/gtk_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>

#include "framework/gtk/load_failure.h"
#include "framework/gtk/navigation_policy.h"
#include "framework/ipc/message.h"
#include "url/url.h"

namespace fw::gtk {
namespace {

// Gives a size GTK accepts: NaN, infinities and values below 1 become 1, and large ones stop at a
// million, which keeps the conversion to int in range. 799.5 becomes 800.
int logical_pixels(double value) {
  if (!std::isfinite(value) || value < 1) return 1;
  if (value > 1e6) return 1000000;
  return static_cast<int>(std::lround(value));
}

void add_document_start_script(WebKitUserContentManager* manager, const std::string& source) {
  if (source.empty()) return;
  // Injected in the top frame only, so embedded frames do not get the script. The manager takes
  // its own reference, which is why ours is dropped below.
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

// Ties a view to its GtkWebviewWindow, so that a scheme request, which only knows its view, finds
// the window. Set in `create` and cleared as soon as either side goes away.
constexpr const char* kNativeWindowKey = "fw-native-window";

// Reads the body of a request into `buffer`, grown when it is too small (its new part left
// uninitialised: the stream fills it), and pads it for the parser. Past kMaxMessageBytes
// only as much is read as shows that the body is too large. A body whose size the stream
// tells is read in one go.
IpcText read_request_body(GInputStream* stream, IpcBodyBuffer& buffer) {
  // The first guess for a stream that cannot tell its size.
  std::size_t wanted = 64 * 1024;
  if (G_IS_SEEKABLE(stream) && g_seekable_can_seek(G_SEEKABLE(stream))) {
    GSeekable* seekable = G_SEEKABLE(stream);
    // Measures by seeking to the end and back. Only what lies after the current position counts;
    // when a seek fails, the guess above stands.
    goffset start = g_seekable_tell(seekable);
    if (g_seekable_seek(seekable, 0, G_SEEK_END, nullptr, nullptr)) {
      goffset end = g_seekable_tell(seekable);
      if (g_seekable_seek(seekable, start, G_SEEK_SET, nullptr, nullptr) && end > start) {
        // One byte more, so that the read after the body finds its end.
        wanted = std::min<std::size_t>(static_cast<std::size_t>(end - start), kMaxMessageBytes) + 1;
      }
    }
  }
  // Replaces the buffer and carries over its first `keep` bytes; `room` includes the padding.
  auto grow = [&buffer](std::size_t room, std::size_t keep) {
    std::unique_ptr<char[]> grown(new char[room]);
    if (keep) std::memcpy(grown.get(), buffer.bytes.get(), keep);
    buffer.bytes = std::move(grown);
    buffer.room = room;
  };
  // A buffer left from an earlier request is reused when it is large enough. Nothing has been read
  // yet, so nothing is kept.
  if (buffer.room < wanted + kIpcTextPadding) grow(wanted + kIpcTextPadding, 0);
  std::size_t size = 0;
  while (size <= kMaxMessageBytes) {
    // Grows once only the padding is left. Otherwise the next read would ask for 0 bytes, and its
    // 0 would pass for the end of the body.
    if (size + kIpcTextPadding == buffer.room) grow(buffer.room * 2, size);
    gssize got = g_input_stream_read(stream, buffer.bytes.get() + size,
                                     buffer.room - kIpcTextPadding - size, nullptr, nullptr);
    if (got <= 0) break;
    size += static_cast<std::size_t>(got);
  }
  // Always fits, because the reads stop kIpcTextPadding bytes short of `room`. The returned text
  // is a view into the buffer and holds until the buffer is next filled or replaced.
  std::memset(buffer.bytes.get() + size, 0, kIpcTextPadding);
  return {std::string_view(buffer.bytes.get(), size), true};
}

}  // namespace

// False means the request has another address and is still the caller's to answer. True means it
// was answered here or will be, errors included, so the caller must not finish it.
bool serve_ipc_request(WebKitURISchemeRequest* request) {
  const gchar* uri = webkit_uri_scheme_request_get_uri(request);
  if (!uri || std::string_view(uri) != "app://ipc/") return false;
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  // Null when the request has no view, or when the view's window is already gone and the key was
  // cleared.
  auto* self =
      view ? static_cast<GtkWebviewWindow*>(g_object_get_data(G_OBJECT(view), kNativeWindowKey))
           : nullptr;
  const gchar* method = webkit_uri_scheme_request_get_http_method(request);
  GObjectPtr<GInputStream> body(webkit_uri_scheme_request_get_http_body(request));
  if (!self || !self->events_.ipc_message || !method || std::string_view(method) != "POST" ||
      !body) {
    GErrorPtr error(g_error_new(G_IO_ERROR, G_IO_ERROR_INVALID_ARGUMENT, "not a command call"));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return true;
  }
  IpcText text = read_request_body(body.get(), self->ipc_body_);
  // The answer may come long after this callback returns, so the request needs a reference of its
  // own.
  g_object_ref(request);
  auto release = [](WebKitURISchemeRequest* r) { g_object_unref(r); };
  // Copies of the responder share this pointer, so the one reference taken above is dropped once,
  // with the last of them.
  std::shared_ptr<WebKitURISchemeRequest> pending(request, release);
  const EngineSetup* engine = &self->engine_;
  Responder responder([pending, engine](std::string envelope) mutable {
    // The reference is moved, not copied, into the closure. A copy left behind in the sink could
    // be the last one and release the request on a worker thread.
    engine->on_loop([pending = std::move(pending), envelope = std::move(envelope)] {
      auto* bytes = new std::string(std::move(envelope));
      GBytes* data = g_bytes_new_with_free_func(
          bytes->data(), bytes->size(), [](gpointer p) { delete static_cast<std::string*>(p); },
          bytes);
      GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(data));
      GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(
          stream.get(), static_cast<gint64>(g_bytes_get_size(data))));
      g_bytes_unref(data);
      webkit_uri_scheme_response_set_content_type(response.get(), "application/json");
      SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
      // App pages live under the host "localhost" and this address under "ipc", so the call is
      // cross-origin and the page could not read the answer without this header.
      soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
      soup_message_headers_append(headers, "Cache-Control", "no-store");
      // The response takes ownership of the headers, so they are not released here.
      webkit_uri_scheme_response_set_http_headers(response.get(), headers);
      webkit_uri_scheme_request_finish_with_response(pending.get(), response.get());
    });
  });
  self->events_.ipc_message(text, responder);
  // Comes after the handler, since the text it reads is a view into this buffer.
  self->ipc_body_.message_read(text.text.size());
  return true;
}

// Leading slashes are dropped before the path is appended, so "index.html" and "/index.html" name
// the same page and an empty path gives the root.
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

base::Result<std::unique_ptr<NativeWindow>> GtkWebviewWindow::create(const EngineSetup& engine,
                                                                     const WindowConfig& config,
                                                                     WindowEvents events) {
  std::unique_ptr<GtkWebviewWindow> self(new GtkWebviewWindow(engine, std::move(events)));

  self->scripts_.reset(webkit_user_content_manager_new());
  WebKitUserContentManager* scripts = self->scripts_.get();
  // Scripts run in the order they are added: the page API comes first, so the window's own script
  // can use it.
  for (const std::string& source : engine.page_api_scripts) {
    add_document_start_script(scripts, source);
  }
  add_document_start_script(scripts, config.initialization_script);
  // Connected before the handler is registered, so no message can arrive without a receiver. The
  // part after "::" limits the signal to this handler's name.
  g_signal_connect(scripts,
                   (std::string("script-message-with-reply-received::") + kIpcHandlerName).c_str(),
                   G_CALLBACK(on_ipc_message), self.get());
  webkit_user_content_manager_register_script_message_handler_with_reply(scripts, kIpcHandlerName,
                                                                         nullptr);

  // Both properties can only be set during construction, hence g_object_new.
  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", engine.context.get(),
                              "user-content-manager", scripts, nullptr));
  self->webview_ = WEBKIT_WEB_VIEW(view);
  g_object_set_data(G_OBJECT(view), kNativeWindowKey, self.get());
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), self.get());
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), self.get());
  // Gets no object, so the calls that disconnect by `self` leave it connected; it must not depend
  // on this window.
  g_signal_connect(view, "decide-policy", G_CALLBACK(decide_navigation), nullptr);
  // on_tls_error compares against this certificate, so it is connected only when there is one.
  if (engine.trusted_certificate) {
    g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_error), self.get());
  }

  // The load is asked for before the window is made or shown: a view shown first sometimes
  // makes the engine start the navigation about half a second later, and the web process
  // starts while the window is set up.
  webkit_web_view_load_uri(self->webview_, window_uri(config.address).c_str());
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!window) {
    // The view is released right here, so the destructor must not find it. No container has taken
    // it yet: sinking the floating reference makes it ours to drop.
    self->webview_ = nullptr;
    g_object_unref(g_object_ref_sink(view));
    return base::Error{"the toolkit could not create a window"};
  }
  self->window_ = GTK_WINDOW(window);
  gtk_window_set_title(self->window_, config.title.c_str());
  gtk_window_set_role(self->window_, config.label.c_str());
  gtk_window_set_default_size(self->window_, logical_pixels(config.width),
                              logical_pixels(config.height));
  if (config.min_width || config.min_height) {
    GdkGeometry hints{};
    // The hint mask covers both directions, so a side without a minimum gets 1, which restricts
    // nothing.
    hints.min_width = config.min_width ? logical_pixels(*config.min_width) : 1;
    hints.min_height = config.min_height ? logical_pixels(*config.min_height) : 1;
    gtk_window_set_geometry_hints(self->window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  // Lets the window appear without taking the focus from the one in use.
  if (!config.focus) gtk_window_set_focus_on_map(self->window_, FALSE);

  gtk_container_add(GTK_CONTAINER(window), view);

  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), self.get());
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), self.get());
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus), self.get());
  g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus), self.get());
  if (config.maximized) gtk_window_maximize(self->window_);
  // Shown even for a hidden window: showing a window does not show its child, so a later show()
  // would otherwise bring up an empty one.
  gtk_widget_show(view);
  if (config.visible) gtk_widget_show(window);
  if (config.visible && config.focus) {
    gtk_window_present(self->window_);
    gtk_widget_grab_focus(view);
  }
  return std::unique_ptr<NativeWindow>(std::move(self));
}

// First cuts every path by which GTK or WebKit could call back into this object, then destroys the
// window. Nulling the shared pointer tells a data clear still under way that the object is gone.
GtkWebviewWindow::~GtkWebviewWindow() {
  *lifetime_ = nullptr;
  if (webview_) g_object_set_data(G_OBJECT(webview_), kNativeWindowKey, nullptr);
  // The view also holds a reference to the manager, which may therefore outlive this object with
  // its signal still connected.
  if (scripts_) {
    g_signal_handlers_disconnect_by_data(scripts_.get(), this);
    webkit_user_content_manager_unregister_script_message_handler(scripts_.get(), kIpcHandlerName);
  }
  if (window_) {
    // Disconnected before the window is destroyed, so on_destroy does not run and
    // events_.destroyed is not reported for a deletion by the owner.
    g_signal_handlers_disconnect_by_data(window_, this);
    if (webview_) g_signal_handlers_disconnect_by_data(webview_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
}

// TRUE tells WebKit the failure is dealt with; FALSE, also the answer without a handler, leaves it
// to WebKit's own error page.
gboolean GtkWebviewWindow::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error,
                                          gpointer data) {
  auto* self = static_cast<GtkWebviewWindow*>(data);
  if (!self->events_.navigation_failed) return FALSE;
  return self->events_.navigation_failed(load_failure_of(error)) ? TRUE : FALSE;
}

void GtkWebviewWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<GtkWebviewWindow*>(data);
  // Committed is the point where the new document replaces the old one; the other load stages are
  // ignored.
  if (event == WEBKIT_LOAD_COMMITTED && self->events_.page_committed)
    self->events_.page_committed();
}

// One command call from a page. The reply is kept until the framework answers,
// possibly later and from another thread; the answer is carried to the loop thread.
gboolean GtkWebviewWindow::on_ipc_message(WebKitUserContentManager*, JSCValue* value,
                                          WebKitScriptMessageReply* reply, gpointer data) {
  auto* self = static_cast<GtkWebviewWindow*>(data);
  // Holds one reference to each; made in place, never copied (a copy would drop them twice).
  struct PendingReply {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    PendingReply(WebKitScriptMessageReply* r, JSCContext* c) : reply(r), context(c) {}
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    ~PendingReply() {
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    }
  };
  // WebKit lends the reply and the context for the length of this callback only, so both are
  // referenced for the later answer.
  auto pending =
      std::make_shared<PendingReply>(webkit_script_message_reply_ref(reply),
                                     JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))));
  const EngineSetup* engine = &self->engine_;
  // The sink runs once, possibly on a worker thread: it hands its reference to the loop so
  // that the WebKit objects are answered and released there only.
  Responder responder([pending, engine](std::string envelope) mutable {
    engine->on_loop([pending = std::move(pending), envelope = std::move(envelope)] {
      // Here the page receives the envelope as a JavaScript string, where serve_ipc_request sends
      // it as a response body.
      GObjectPtr<JSCValue> answer(jsc_value_new_string(pending->context, envelope.c_str()));
      webkit_script_message_reply_return_value(pending->reply, answer.get());
    });
  });
  // Checked only now because the rejection goes through the responder: the page still gets a
  // reply. TRUE in every case tells WebKit that the reply is taken care of.
  if (!jsc_value_is_string(value) || !self->events_.ipc_message) {
    responder.reject("malformed IPC message: not a string");
    return TRUE;
  }
  // Read whole, by its length: a NUL inside the text must reach the parser.
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  gsize size = 0;
  const auto* text = bytes ? static_cast<const char*>(g_bytes_get_data(bytes, &size)) : nullptr;
  self->events_.ipc_message({text ? std::string_view(text, size) : std::string_view()}, responder);
  self->ipc_body_.message_read(size);
  // Released last, because the text handed to the handler is a view into these bytes.
  if (bytes) g_bytes_unref(bytes);
  return TRUE;
}

gboolean GtkWebviewWindow::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  auto* self = static_cast<GtkWebviewWindow*>(data);
  // The size asked for by set_size stays pending until the window reports it. After a request for
  // 800 by 600, an event with 640 by 480 changes nothing and one with 800 by 600 clears it. FALSE
  // lets GTK handle the event as well.
  if (self->requested_size_ && *self->requested_size_ == std::pair(event->width, event->height)) {
    self->requested_size_.reset();
  }
  return FALSE;
}

void GtkWebviewWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<GtkWebviewWindow*>(data);
  if (self->webview_) g_object_set_data(G_OBJECT(self->webview_), kNativeWindowKey, nullptr);
  // The view may still emit signals while it is taken down; none of them should reach this object
  // any more.
  g_signal_handlers_disconnect_by_data(self->window_, self);
  if (self->webview_) g_signal_handlers_disconnect_by_data(self->webview_, self);
  self->window_ = nullptr;
  self->webview_ = nullptr;
  // Comes last, with both pointers already null, so a destructor that runs later skips the window
  // it no longer has.
  if (self->events_.destroyed) self->events_.destroyed();
}

// Test builds trust one certificate for every host: allow it for the failing host and retry.
gboolean GtkWebviewWindow::on_tls_error(WebKitWebView* view, gchar* uri,
                                        GTlsCertificate* certificate, GTlsCertificateFlags,
                                        gpointer data) {
  auto* self = static_cast<GtkWebviewWindow*>(data);
  // Any certificate other than the configured one keeps its TLS failure: FALSE leaves the error to
  // WebKit.
  if (!certificate ||
      !g_tls_certificate_is_same(certificate, self->engine_.trusted_certificate.get())) {
    return FALSE;
  }
  auto parsed = url::parse(uri ? uri : "");
  if (!parsed || !parsed->host()) return FALSE;
  std::string host(*parsed->host());
  webkit_web_context_allow_tls_certificate_for_host(self->engine_.context.get(), certificate,
                                                    host.c_str());
  // The failed load does not resume by itself. With the host now allowed, the repeated load does
  // not fail over this certificate again.
  webkit_web_view_load_uri(view, uri);
  return TRUE;
}

base::Status GtkWebviewWindow::show() {
  gtk_widget_show(GTK_WIDGET(window_));
  return base::ok_status();
}

base::Status GtkWebviewWindow::hide() {
  gtk_widget_hide(GTK_WIDGET(window_));
  return base::ok_status();
}

base::Status GtkWebviewWindow::set_focus() {
  gtk_window_present(window_);
  return base::ok_status();
}

bool GtkWebviewWindow::is_visible() const { return gtk_widget_get_visible(GTK_WIDGET(window_)); }

bool GtkWebviewWindow::is_maximized() const { return gtk_window_is_maximized(window_); }

// Nullopt as long as the view has no address.
std::optional<std::string> GtkWebviewWindow::current_url() const {
  const gchar* uri = webkit_web_view_get_uri(webview_);
  if (!uri) return std::nullopt;
  return std::string(uri);
}

void GtkWebviewWindow::close() {
  // A window that was never realized has no window-manager close to ask for.
  if (gtk_widget_get_realized(GTK_WIDGET(window_))) {
    // Goes through the same delete request as a click on the close button, and happens later from
    // the main loop.
    gtk_window_close(window_);
  } else {
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
}

base::Status GtkWebviewWindow::set_fullscreen(bool on) {
  if (on) {
    gtk_window_fullscreen(window_);
  } else {
    gtk_window_unfullscreen(window_);
  }
  return base::ok_status();
}

base::Status GtkWebviewWindow::maximize() {
  gtk_window_maximize(window_);
  return base::ok_status();
}

base::Status GtkWebviewWindow::unmaximize() {
  gtk_window_unmaximize(window_);
  return base::ok_status();
}

base::Status GtkWebviewWindow::set_size(Size logical) {
  int width = logical_pixels(logical.width);
  int height = logical_pixels(logical.height);
  gtk_window_resize(window_, width, height);
  // The window manager applies a resize later, and until then gtk_window_get_size may still report
  // the old size; center() uses this value instead.
  requested_size_.emplace(width, height);
  return base::ok_status();
}

base::Status GtkWebviewWindow::center() {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window_));
  // A window not yet realized has no GdkWindow and so no monitor of its own; the primary one
  // stands in. A display may have no primary monitor either, hence the fallback to the first.
  GdkMonitor* monitor = native ? gdk_display_get_monitor_at_window(display, native)
                               : gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return base::Error{"no monitor to center the window on"};
  GdkRectangle area;
  // The work area leaves out panels and docks, and its origin need not be 0.
  gdk_monitor_get_workarea(monitor, &area);
  int width = 0;
  int height = 0;
  gtk_window_get_size(window_, &width, &height);
  if (requested_size_) std::tie(width, height) = *requested_size_;
  // With a work area at (0, 30) of 1920 by 1050 and an 800 by 600 window, this gives x = 560 and y
  // = 30 + 225 = 255.
  gtk_window_move(window_, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
  return base::ok_status();
}

base::Status GtkWebviewWindow::set_decorations(bool on) {
  gtk_window_set_decorated(window_, on ? TRUE : FALSE);
  return base::ok_status();
}

// Serves both focus signals; event->in tells them apart. FALSE lets GTK go on with its own focus
// handling.
gboolean GtkWebviewWindow::on_focus(GtkWidget*, GdkEventFocus* event, gpointer data) {
  auto* self = static_cast<GtkWebviewWindow*>(data);
  if (self->events_.focus_changed) self->events_.focus_changed(event->in != 0);
  return FALSE;
}

base::Status GtkWebviewWindow::navigate(const std::string& address) {
  // A load started now could have its fresh data wiped by the clear, so the address waits for
  // on_data_cleared. Just one is kept: a second call replaces the first.
  if (clears_running_ > 0) {
    waiting_load_ = address;
  } else {
    webkit_web_view_load_uri(webview_, address.c_str());
  }
  return base::ok_status();
}

base::Status GtkWebviewWindow::clear_browsing_data() {
  WebKitWebsiteDataManager* manager = webkit_web_view_get_website_data_manager(webview_);
  if (!manager) return base::Error{"the webview has no website data manager"};
  // A count, not a flag, because a second clear may start before the first has finished.
  ++clears_running_;
  // The time span of 0 clears data of any age. The callback gets its own heap copy of the shared
  // pointer, which stays readable even after this object is deleted.
  webkit_website_data_manager_clear(manager, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr, on_data_cleared,
                                    new std::shared_ptr<GtkWebviewWindow*>(lifetime_));
  return base::ok_status();
}

void GtkWebviewWindow::on_data_cleared(GObject* manager, GAsyncResult* result, gpointer data) {
  // Takes over that copy, so each return below frees it.
  std::unique_ptr<std::shared_ptr<GtkWebviewWindow*>> lifetime(
      static_cast<std::shared_ptr<GtkWebviewWindow*>*>(data));
  // The outcome is not looked at: a waiting load goes ahead after a failed clear too.
  webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result, nullptr);
  GtkWebviewWindow* self = **lifetime;
  // The first test covers a deleted object, the second one whose window was destroyed while the
  // object lives on.
  if (!self || !self->webview_) return;
  // With two clears running, the first to finish takes the count from 2 to 1 and returns; the
  // second reaches 0 and starts the waiting load.
  if (--self->clears_running_ > 0 || !self->waiting_load_) return;
  std::string address = std::move(*self->waiting_load_);
  // Emptied before loading, so that a later clear does not load the same address again.
  self->waiting_load_.reset();
  webkit_web_view_load_uri(self->webview_, address.c_str());
}

void GtkWebviewWindow::load_html(const std::string& html) {
  // Without a base address, relative links in the text have nothing to resolve against. Unlike
  // navigate, this does not wait for a running clear.
  webkit_web_view_load_html(webview_, html.c_str(), nullptr);
}

void GtkWebviewWindow::evaluate_script(const std::string& script) {
  // No callback is given, so the script's result and any exception are dropped. The length is
  // passed along, so the script is not cut at a NUL.
  webkit_web_view_evaluate_javascript(webview_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace fw::gtk
