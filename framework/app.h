// The application: context, managed state, windows and the event loop.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "framework/backend.h"
#include "framework/context.h"
#include "framework/managed_state.h"
#include "framework/window_config.h"

namespace fw {

struct AppShared;
struct WindowRecord;
class EventListeners;
class Runtime;
struct Invoke;
using InvokeHandler = std::function<bool(Invoke)>;

// A handle of a webview window; cheap to copy and usable from any thread. Its
// operations run on the loop thread (at once when called there).
class Window {
 public:
  const std::string& label() const;
  bool is_alive() const;

  base::Status show() const;
  base::Status hide() const;
  base::Status set_focus() const;
  // Runs a script in the window's top-level document; nothing is returned.
  base::Status evaluate_script(std::string script) const;
  base::Result<bool> is_visible() const;
  base::Result<bool> is_maximized() const;
  // What the window queries of the core plugins read, in one go.
  base::Result<WindowFacts> facts() const;
  // The monitor that holds a screen point (physical pixels); nullopt when none does.
  base::Result<std::optional<MonitorFacts>> monitor_at(Position point) const;
  // Maximizes or restores the window; nothing happens to a window that is not resizable.
  base::Status toggle_maximize() const;
  // Opens or closes the web inspector; an error when developer tools are off.
  base::Status toggle_devtools() const;
  // The webview's current top-level address; nullopt when it has none or the window is gone.
  std::optional<std::string> current_url() const;
  // The same, but an error when the window is gone or the loop has ended.
  base::Result<std::optional<std::string>> read_current_url() const;
  base::Status close() const;
  base::Status set_fullscreen(bool on) const;
  base::Status maximize() const;
  base::Status unmaximize() const;
  base::Status set_size(Size logical) const;
  base::Status center() const;
  base::Status set_decorations(bool on) const;
  base::Status load_html(std::string html) const;
  base::Status navigate(const url::Url& address) const;
  // Starts clearing all browsing data; navigations asked for later wait until it is done.
  base::Status clear_browsing_data() const;
  // Called on the loop thread whenever the window gains or loses the focus.
  using FocusHandler = std::function<void(const Window& window, bool focused)>;
  base::Status on_focus_changed(FocusHandler handler) const;
  // Called on the loop thread for every top-level navigation of the window that ended
  // without its page; while one is set, the engine's own error page is never shown.
  using NavigationFailedHandler = std::function<void(const Window& window, LoadFailure failure)>;
  base::Status on_navigation_failed(NavigationFailedHandler handler) const;

 private:
  friend struct AppShared;
  friend class App;
  explicit Window(std::shared_ptr<WindowRecord> record) : record_(std::move(record)) {}
  template <class R>
  base::Result<R> with_native(std::function<base::Result<R>(NativeWindow&)> op) const;

  std::shared_ptr<WindowRecord> record_;
};

class App {
 public:
  const Context& context() const;

  template <class T, class... Args>
  bool manage(Args&&... args) const {
    return state().manage<T>(std::forward<Args>(args)...);
  }
  template <class T>
  T* try_state() const {
    return state().get<T>();
  }

  // Loop thread only (from the setup hook, an inline command or run_on_loop).
  base::Result<Window> create_window(WindowConfig config) const;
  std::optional<Window> window(std::string_view label) const;
  std::vector<Window> windows() const;

  bool on_loop_thread() const;
  // Runs `fn` on the loop thread and hands back its result: at once when called on
  // the loop thread, else queued and awaited. An error when the loop is gone.
  template <class F>
  auto run_on_loop(F&& fn) const;
  // Queues `fn` onto the loop without waiting.
  void post(std::function<void()> fn) const;

  // Sends an event to every page that listens to it. Any thread.
  void emit(std::string_view event, const nlohmann::json& payload) const;
  // The same with the payload given as JSON text, kept byte for byte (a fixed member
  // order, say). The text must be JSON made by the caller's own code, not outside input.
  void emit_json_text(std::string_view event, std::string payload_json) const;
  // Sends an event to the page of one window; an error when there is no such window.
  base::Status emit_to(std::string_view label, std::string_view event,
                       const nlohmann::json& payload) const;
  EventListeners& event_listeners() const;

  // The async runtime: task workers and the blocking pool, made on first use.
  Runtime& runtime() const;

  // Ends the event loop; run() then returns `code`. Any thread.
  void exit(int code) const;

  // Runs the setup hook, then the event loop until it ends, and returns the loop's exit
  // code. Main thread only.
  int run() const;

 private:
  friend class Builder;
  friend class Window;
  friend struct AppShared;
  explicit App(std::shared_ptr<AppShared> shared) : shared_(std::move(shared)) {}
  ManagedState& state() const;
  base::Status run_on_loop_erased(std::function<void()> fn) const;

  std::shared_ptr<AppShared> shared_;
};

using SetupHook = std::function<base::Status(const App&)>;

class Builder {
 public:
  Builder& setup(SetupHook hook);
  // Receives every admitted call of a command that is not a core plugin's.
  Builder& invoke_handler(InvokeHandler handler);
  // Test builds only: trust this PEM certificate for every host, besides the system store.
  Builder& trust_certificate(std::string pem, std::vector<std::string> hosts);
  // Opens the display and prepares the engine through `backend`; the app is ready to run.
  base::Result<App> build(Context context, std::unique_ptr<Backend> backend);

 private:
  SetupHook setup_;
  InvokeHandler invoke_handler_;
  BackendOptions backend_options_;
};

template <class F>
auto App::run_on_loop(F&& fn) const {
  using R = std::invoke_result_t<F>;
  using Value = std::conditional_t<std::is_void_v<R>, base::Unit, R>;
  auto result = std::make_shared<std::optional<Value>>();
  base::Status status = run_on_loop_erased([&fn, result] {
    if constexpr (std::is_void_v<R>) {
      fn();
      result->emplace();
    } else {
      result->emplace(fn());
    }
  });
  if (!status) return base::Result<Value>(status.failure());
  return base::Result<Value>(std::move(**result));
}

}  // namespace fw
