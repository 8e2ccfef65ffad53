#include "framework/app.h"

#include <cstdio>
#include <exception>
#include <future>

#include "framework/app_shared.h"
#include "framework/ipc/channel.h"
#include "framework/runtime/runtime.h"
#include "platform/random.h"

namespace fw {
namespace {

// Fulfils its promise when the closure that owns it is destroyed without having run.
struct LoopCall {
  std::function<void()> fn;
  std::promise<base::Status> done;
  bool answered = false;

  void run() {
    answered = true;
    try {
      fn();
      done.set_value(base::ok_status());
    } catch (const std::exception& e) {
      done.set_value(base::Error{std::string("loop closure failed: ") + e.what()});
    } catch (...) {
      done.set_value(base::Error{"loop closure failed"});
    }
  }
  ~LoopCall() {
    if (!answered) done.set_value(base::Error{"the event loop has stopped"});
  }
};

}  // namespace

base::Status AppShared::run_on_loop(std::function<void()> fn) {
  if (backend->on_loop_thread()) {
    LoopCall call{std::move(fn), {}, false};
    auto future = call.done.get_future();
    call.run();
    return future.get();
  }
  auto call = std::make_shared<LoopCall>();
  call->fn = std::move(fn);
  auto future = call->done.get_future();
  backend->post([call]() mutable {
    call->run();
    call.reset();
  });
  call.reset();
  return future.get();
}

void AppShared::window_destroyed(const std::shared_ptr<WindowRecord>& record) {
  record->alive = false;
  bool none_left = false;
  {
    std::lock_guard lock(windows_mutex);
    auto it = windows.find(record->label);
    if (it != windows.end() && it->second == record) windows.erase(it);
    none_left = windows.empty();
  }
  // The native object is being torn down by the toolkit; release it after this callback.
  backend->post([record] { record->native.reset(); });
  if (none_left) backend->quit_loop();
}

void AppShared::page_message(const std::shared_ptr<WindowRecord>& record, IpcText text,
                             Responder responder) {
  std::optional<std::string> page_url;
  if (record->native) page_url = record->native->current_url();
  ChannelSetup channel{invoke_key, &context.access_control, &invoke_handler, &message_reader};
  std::optional<std::string_view> url;
  if (page_url) url = *page_url;
  handle_page_message(App(shared_from_this()), channel, Window(record), url, text,
                      std::move(responder));
}

namespace {

// JSON text in ASCII: a JavaScript expression that no line separator can break.
std::string script_literal(const nlohmann::json& value) {
  return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

}  // namespace

void AppShared::deliver_event(const std::shared_ptr<WindowRecord>& record, std::string_view event,
                              std::string_view payload_json,
                              const std::vector<std::uint64_t>& handlers) {
  if (!record->native) return;
  std::string script = "window.__desktopShellIpc&&window.__desktopShellIpc.__event(";
  script += script_literal(std::string(event));
  script += ',';
  script += payload_json;
  script += ',';
  script += script_literal(handlers);
  script += ");";
  record->native->evaluate_script(script);
}

// ---- Window ----

const std::string& Window::label() const { return record_->label; }
bool Window::is_alive() const { return record_->alive; }

template <class R>
base::Result<R> Window::with_native(std::function<base::Result<R>(NativeWindow&)> op) const {
  std::optional<base::Result<R>> out;
  auto record = record_;
  base::Status status = record->app->run_on_loop([&] {
    if (!record->alive || !record->native) {
      out.emplace(base::Error{"window not found"});
    } else {
      out.emplace(op(*record->native));
    }
  });
  if (!status) return status.failure();
  return std::move(*out);
}

base::Status Window::show() const {
  return with_native<base::Unit>([](NativeWindow& w) { return w.show(); });
}
base::Status Window::hide() const {
  return with_native<base::Unit>([](NativeWindow& w) { return w.hide(); });
}
base::Status Window::set_focus() const {
  return with_native<base::Unit>([](NativeWindow& w) { return w.set_focus(); });
}
base::Status Window::evaluate_script(std::string script) const {
  return with_native<base::Unit>([&](NativeWindow& w) -> base::Status {
    w.evaluate_script(script);
    return base::ok_status();
  });
}
base::Result<bool> Window::is_visible() const {
  return with_native<bool>([](NativeWindow& w) -> base::Result<bool> { return w.is_visible(); });
}
base::Result<bool> Window::is_maximized() const {
  return with_native<bool>([](NativeWindow& w) -> base::Result<bool> { return w.is_maximized(); });
}
base::Result<WindowFacts> Window::facts() const {
  return with_native<WindowFacts>(
      [](NativeWindow& w) -> base::Result<WindowFacts> { return w.facts(); });
}
base::Result<std::optional<MonitorFacts>> Window::monitor_at(Position point) const {
  return with_native<std::optional<MonitorFacts>>(
      [point](NativeWindow& w) -> base::Result<std::optional<MonitorFacts>> {
        return w.monitor_at(point);
      });
}
base::Status Window::toggle_maximize() const {
  return with_native<base::Unit>([](NativeWindow& w) { return w.toggle_maximize(); });
}
base::Status Window::toggle_devtools() const {
  return with_native<base::Unit>([](NativeWindow& w) { return w.toggle_devtools(); });
}
base::Result<std::optional<std::string>> Window::read_current_url() const {
  return with_native<std::optional<std::string>>(
      [](NativeWindow& w) -> base::Result<std::optional<std::string>> { return w.current_url(); });
}
std::optional<std::string> Window::current_url() const {
  auto url = read_current_url();
  return url ? *url : std::nullopt;
}
base::Status Window::set_fullscreen(bool on) const {
  return with_native<base::Unit>([on](NativeWindow& w) { return w.set_fullscreen(on); });
}
base::Status Window::maximize() const {
  return with_native<base::Unit>([](NativeWindow& w) { return w.maximize(); });
}
base::Status Window::unmaximize() const {
  return with_native<base::Unit>([](NativeWindow& w) { return w.unmaximize(); });
}
base::Status Window::set_size(Size logical) const {
  return with_native<base::Unit>([logical](NativeWindow& w) { return w.set_size(logical); });
}
base::Status Window::center() const {
  return with_native<base::Unit>([](NativeWindow& w) { return w.center(); });
}
base::Status Window::set_decorations(bool on) const {
  return with_native<base::Unit>([on](NativeWindow& w) { return w.set_decorations(on); });
}
base::Status Window::load_html(std::string html) const {
  return with_native<base::Unit>([&html](NativeWindow& w) -> base::Status {
    w.load_html(html);
    return base::ok_status();
  });
}
base::Status Window::navigate(const url::Url& address) const {
  return with_native<base::Unit>(
      [&address](NativeWindow& w) { return w.navigate(address.href()); });
}
base::Status Window::clear_browsing_data() const {
  return with_native<base::Unit>([](NativeWindow& w) { return w.clear_browsing_data(); });
}
base::Status Window::on_focus_changed(FocusHandler handler) const {
  auto record = record_;
  return with_native<base::Unit>([&](NativeWindow&) -> base::Status {
    record->focus_changed = std::move(handler);
    return base::ok_status();
  });
}
base::Status Window::on_navigation_failed(NavigationFailedHandler handler) const {
  auto record = record_;
  return with_native<base::Unit>([&](NativeWindow&) -> base::Status {
    record->navigation_failed = std::move(handler);
    return base::ok_status();
  });
}
base::Status Window::close() const {
  return with_native<base::Unit>([](NativeWindow& w) -> base::Status {
    w.close();
    return base::ok_status();
  });
}

// ---- App ----

const Context& App::context() const { return shared_->context; }
ManagedState& App::state() const { return shared_->state; }
bool App::on_loop_thread() const { return shared_->backend->on_loop_thread(); }

base::Status App::run_on_loop_erased(std::function<void()> fn) const {
  return shared_->run_on_loop(std::move(fn));
}

void App::post(std::function<void()> fn) const { shared_->backend->post(std::move(fn)); }

base::Result<Window> App::create_window(WindowConfig config) const {
  if (!on_loop_thread()) return base::Error{"windows are created on the event-loop thread"};
  {
    std::lock_guard lock(shared_->windows_mutex);
    if (shared_->windows.count(config.label) != 0) {
      return base::Error{"a window with label `" + config.label + "` already exists"};
    }
  }
  auto record = std::make_shared<WindowRecord>();
  record->label = config.label;
  record->app = shared_.get();
  std::weak_ptr<WindowRecord> weak = record;
  AppShared* shared = shared_.get();
  WindowEvents events;
  events.destroyed = [shared, weak] {
    if (auto r = weak.lock()) {
      shared->listeners.forget_window(r->label);
      shared->window_destroyed(r);
    }
  };
  events.ipc_message = [shared, weak](IpcText text, Responder responder) {
    if (auto r = weak.lock()) shared->page_message(r, text, std::move(responder));
  };
  events.page_committed = [shared, weak] {
    if (auto r = weak.lock()) shared->listeners.forget_window(r->label);
  };
  events.focus_changed = [weak](bool focused) {
    auto r = weak.lock();
    if (!r || !r->focus_changed) return;
    auto handler = r->focus_changed;
    handler(Window(r), focused);
  };
  events.navigation_failed = [weak](LoadFailure failure) {
    auto r = weak.lock();
    if (!r || !r->navigation_failed) return false;
    auto handler = r->navigation_failed;  // the handler may replace itself
    handler(Window(r), failure);
    return true;
  };
  auto native = shared_->backend->create_window(config, std::move(events));
  if (!native) return native.failure();
  record->native = std::move(native.value());
  {
    std::lock_guard lock(shared_->windows_mutex);
    shared_->windows.emplace(record->label, record);
  }
  return Window(record);
}

std::optional<Window> App::window(std::string_view label) const {
  std::lock_guard lock(shared_->windows_mutex);
  auto it = shared_->windows.find(label);
  if (it == shared_->windows.end()) return std::nullopt;
  return Window(it->second);
}

std::vector<Window> App::windows() const {
  std::lock_guard lock(shared_->windows_mutex);
  std::vector<Window> out;
  out.reserve(shared_->windows.size());
  for (const auto& [label, record] : shared_->windows) out.push_back(Window(record));
  return out;
}

EventListeners& App::event_listeners() const { return shared_->listeners; }

void App::emit(std::string_view event, const nlohmann::json& payload) const {
  if (shared_->listeners.targets(event).empty()) return;
  emit_json_text(event, script_literal(payload));
}

void App::emit_json_text(std::string_view event, std::string payload_json) const {
  auto targets = shared_->listeners.targets(event);
  if (targets.empty()) return;
  auto shared = shared_;
  auto deliver = [shared, event = std::string(event), payload = std::move(payload_json), targets] {
    for (const auto& target : targets) {
      std::shared_ptr<WindowRecord> record;
      {
        std::lock_guard lock(shared->windows_mutex);
        auto it = shared->windows.find(target.window);
        if (it != shared->windows.end()) record = it->second;
      }
      if (record) shared->deliver_event(record, event, payload, target.handlers);
    }
  };
  shared_->backend->run_or_post(std::move(deliver));
}

base::Status App::emit_to(std::string_view label, std::string_view event,
                          const nlohmann::json& payload) const {
  auto target = window(label);
  if (!target) return base::Error{"window not found"};
  auto targets = shared_->listeners.targets(event, label);
  if (targets.empty()) return base::ok_status();
  auto record = target->record_;
  auto shared = shared_;
  auto handlers = targets.front().handlers;
  auto deliver = [shared, record, event = std::string(event), payload = script_literal(payload),
                  handlers] { shared->deliver_event(record, event, payload, handlers); };
  shared_->backend->run_or_post(std::move(deliver));
  return base::ok_status();
}

Runtime& App::runtime() const {
  std::call_once(shared_->runtime_once, [&] { shared_->runtime = std::make_unique<Runtime>(); });
  return *shared_->runtime;
}

void App::exit(int code) const {
  shared_->exit_code = code;
  shared_->backend->quit_loop();
}

int App::run() const {
  if (shared_->setup) {
    base::Status status = shared_->setup(*this);
    if (!status) {
      std::fprintf(stderr, "failed to setup app: %s\n", status.error().c_str());
      std::fflush(stderr);
      std::abort();
    }
  }
  shared_->backend->run_loop();
  return shared_->exit_code.load();
}

// ---- Builder ----

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
  invoke_handler_ = std::move(handler);
  return *this;
}

Builder& Builder::trust_certificate(std::string pem, std::vector<std::string> hosts) {
  backend_options_.trusted_certificate_pem = std::move(pem);
  backend_options_.trusted_hosts = std::move(hosts);
  return *this;
}

base::Result<App> Builder::build(Context context, std::unique_ptr<Backend> backend) {
  if (!backend) return base::Error{"no backend to build the app on"};
  auto shared = std::make_shared<AppShared>();
  shared->context = std::move(context);
  shared->backend = std::move(backend);
  shared->setup = std::move(setup_);
  shared->invoke_handler = std::move(invoke_handler_);
  shared->invoke_key = platform::random_hex(16);
  constexpr std::string_view kKeySlot = "__DESKTOP_SHELL_INVOKE_KEY__";
  for (std::string_view source : shared->context.page_api_scripts) {
    std::string script(source);
    for (std::size_t at = script.find(kKeySlot); at != std::string::npos;
         at = script.find(kKeySlot, at)) {
      script.replace(at, kKeySlot.size(), shared->invoke_key);
    }
    backend_options_.page_api_scripts.push_back(std::move(script));
  }
  base::Status status = shared->backend->init(shared->context, backend_options_);
  if (!status) return status.failure();
  return App(std::move(shared));
}

}  // namespace fw
