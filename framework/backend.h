// The seam between the framework and its toolkit backend (framework/gtk/, or a test's own).
// Everything here runs on the event-loop thread unless it says otherwise.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "framework/context.h"
#include "framework/ipc/ipc_text.h"
#include "framework/ipc/responder.h"
#include "framework/window_config.h"

namespace fw {

struct Position {
  double x = 0;
  double y = 0;
};
struct Size {
  double width = 0;
  double height = 0;
};

struct MonitorFacts {
  std::optional<std::string> name;
  Size size;          // physical pixels
  Position position;  // physical pixels
  double scale_factor = 1;
  Position work_area_position;
  Size work_area_size;
};

// What the window queries of the core plugins answer, read in one go on the loop thread.
// Positions and sizes are in physical pixels (logical pixels times the scale factor).
struct WindowFacts {
  std::string title;
  Position inner_position;
  Size inner_size;
  Position outer_position;
  Size outer_size;
  double scale_factor = 1;
  bool visible = false, maximized = false, minimized = false, fullscreen = false;
  bool focused = false, decorated = true, resizable = true, closable = true;
  bool minimizable = true, maximizable = true, enabled = true, always_on_top = false;
  std::string theme;  // "light" or "dark"
  std::optional<MonitorFacts> current_monitor;
  std::optional<MonitorFacts> primary_monitor;
  std::vector<MonitorFacts> monitors;
  Position cursor_position;  // on the screen
  // The webview inside the window, relative to the window's inner area.
  Position webview_position;
  Size webview_size;
};

// One native window with its webview.
class NativeWindow {
 public:
  virtual ~NativeWindow() = default;
  virtual base::Status show() = 0;
  virtual base::Status hide() = 0;
  virtual base::Status set_focus() = 0;
  virtual void evaluate_script(const std::string& script) = 0;
  virtual WindowFacts facts() const = 0;
  // The monitor that holds a screen point (physical pixels), if any.
  virtual std::optional<MonitorFacts> monitor_at(Position point) const = 0;
  virtual base::Status toggle_maximize() = 0;
  virtual base::Status set_fullscreen(bool on) = 0;
  virtual base::Status maximize() = 0;
  virtual base::Status unmaximize() = 0;
  virtual base::Status set_size(Size logical) = 0;
  virtual base::Status center() = 0;
  virtual base::Status set_decorations(bool on) = 0;
  // Loads an address in the top frame. A load asked for while browsing data is being
  // cleared starts once the clearing is done.
  virtual base::Status navigate(const std::string& address) = 0;
  // Clears every kind of browsing data of the webview's data manager (cookies, storage,
  // caches). It completes on the loop later; navigations asked for meanwhile wait for it.
  virtual base::Status clear_browsing_data() = 0;
  // Shows a page made from a text (its address is about:blank).
  virtual void load_html(const std::string& html) = 0;
  // Opens or closes the web inspector; an error when developer tools are off.
  virtual base::Status toggle_devtools() = 0;
  virtual bool is_visible() const = 0;
  virtual bool is_maximized() const = 0;
  // The address of the webview's top-level document, as the engine reports it.
  virtual std::optional<std::string> current_url() const = 0;
  virtual void close() = 0;
};

// Why a top-level navigation ended without its page.
enum class LoadFailure {
  // Nothing to show in its place: the load was cancelled, replaced by another, or not
  // loaded at all (a scheme the engine does not show, a download).
  kNoPage,
  kCertificateInvalid,  // the server's TLS certificate was refused
  kServerUnreachable,   // no route to the host or its network
  kTimeout,
  kConnectionReset,
  kCannotConnect,  // the connection was refused
  kHostNameNotResolved,
  kOther,  // any other failure
};

struct WindowEvents {
  // The native window is gone (closed by the user or by close()).
  std::function<void()> destroyed;
  // A page of the window posted a message on the IPC channel; answer through the responder.
  std::function<void(IpcText text, Responder responder)> ipc_message;
  // A new document was committed in the window's top frame.
  std::function<void()> page_committed;
  // The window gained (true) or lost (false) the keyboard focus.
  std::function<void(bool focused)> focus_changed;
  // A top-level navigation ended without its page. True: the failure was handled, and the
  // engine's own error page is not shown.
  std::function<bool(LoadFailure failure)> navigation_failed;
};

struct BackendOptions {
  // Injected first into every top-level document of every window.
  std::vector<std::string> page_api_scripts;
  // Test builds only: a PEM certificate the web engine trusts for every host,
  // allowed up front for `trusted_hosts`.
  std::string trusted_certificate_pem;
  std::vector<std::string> trusted_hosts;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Opens the display and sets up the web engine. May be called on the main thread only.
  virtual base::Status init(const Context& context, const BackendOptions& options) = 0;
  virtual void run_loop() = 0;   // returns after quit_loop()
  virtual void quit_loop() = 0;  // any thread
  // Queues `closure` onto the loop; any thread. The closure is destroyed after it ran,
  // or unrun when the loop is gone.
  virtual void post(std::function<void()> closure) = 0;
  virtual bool on_loop_thread() const = 0;
  // Runs `closure` at once when called on the loop thread, else queues it; any thread.
  void run_or_post(std::function<void()> closure) {
    if (on_loop_thread()) {
      closure();
    } else {
      post(std::move(closure));
    }
  }

  virtual base::Result<std::unique_ptr<NativeWindow>> create_window(const WindowConfig& config,
                                                                    WindowEvents events) = 0;
};

}  // namespace fw
