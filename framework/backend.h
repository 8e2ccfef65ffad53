// The seam between the framework and its one toolkit backend (framework/gtk/).
// Everything here runs on the event-loop thread unless it says otherwise.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/context.h"
#include "framework/window_config.h"
#include "platform/result.h"

namespace fw {

// One native window with its webview.
class NativeWindow {
 public:
  virtual ~NativeWindow() = default;
  virtual platform::Status show() = 0;
  virtual platform::Status hide() = 0;
  virtual platform::Status set_focus() = 0;
  virtual bool is_visible() const = 0;
  virtual bool is_maximized() const = 0;
  // The address of the webview's top-level document, as the engine reports it.
  virtual std::optional<std::string> current_url() const = 0;
  virtual void close() = 0;
};

struct WindowEvents {
  // The native window is gone (closed by the user or by close()).
  std::function<void()> destroyed;
};

struct BackendOptions {
  // Test builds only: a PEM certificate the web engine trusts for every host,
  // allowed up front for `trusted_hosts`.
  std::string trusted_certificate_pem;
  std::vector<std::string> trusted_hosts;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Opens the display and sets up the web engine. May be called on the main thread only.
  virtual platform::Status init(const Context& context, const BackendOptions& options) = 0;
  virtual void run_loop() = 0;   // returns after quit_loop()
  virtual void quit_loop() = 0;  // any thread
  // Queues `closure` onto the loop; any thread. The closure is destroyed after it ran,
  // or unrun when the loop is gone.
  virtual void post(std::function<void()> closure) = 0;
  virtual bool on_loop_thread() const = 0;

  virtual platform::Result<std::unique_ptr<NativeWindow>> create_window(const WindowConfig& config,
                                                                        WindowEvents events) = 0;
};

std::unique_ptr<Backend> make_gtk_backend();

}  // namespace fw
