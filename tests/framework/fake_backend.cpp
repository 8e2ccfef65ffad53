/*
 * Runs posted closures one at a time on the thread that calls run_loop(), and hands out windows
 * that only write down what was asked of them. Backend and window share one FakeWindowState, so a
 * test can still read the record after the window object is gone. mutex_ covers the queue and the
 * two loop flags; the list of windows and their records have no lock, so they belong to the loop
 * thread. init() has to come first, since on_loop_thread() compares with the thread it noted.
 */
#include "tests/framework/fake_backend.h"

#include <string_view>
#include <utility>
#include <variant>

namespace tamzo_test {
namespace {

using base::ok_status;
using base::Status;
using fw::MonitorFacts;
using fw::Position;
using fw::Size;

std::optional<std::string> address_of(const fw::WindowAddress& address) {
  if (const auto* page = std::get_if<fw::AppPage>(&address)) {
    std::string_view path = page->path;
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    return "app://localhost/" + std::string(path);
  }
  return std::get<url::Url>(address).href();
}

class FakeWindow final : public NativeWindow {
 public:
  explicit FakeWindow(std::shared_ptr<FakeWindowState> state) : state_(std::move(state)) {}

  Status show() override { return set_visible(true); }
  Status hide() override { return set_visible(false); }
  Status set_focus() override { return noted(); }
  void evaluate_script(const std::string& script) override {
    note();
    state_->scripts.push_back(script);
  }
  WindowFacts facts() const override {
    note();
    return state_->facts;
  }
  std::optional<MonitorFacts> monitor_at(Position) const override {
    note();
    return std::nullopt;
  }
  // Reads the flag from the state, not through is_maximized(), which would add a second entry to
  // call_threads for one request.
  Status toggle_maximize() override { return set_maximized(!state_->facts.maximized); }
  Status set_fullscreen(bool on) override {
    state_->facts.fullscreen = on;
    return noted();
  }
  Status maximize() override { return set_maximized(true); }
  Status unmaximize() override { return set_maximized(false); }
  Status set_size(Size logical) override {
    state_->facts.inner_size = logical;
    return noted();
  }
  Status center() override { return noted(); }
  Status set_decorations(bool on) override {
    state_->facts.decorated = on;
    return noted();
  }
  Status navigate(const std::string& address) override {
    state_->url = address;
    return noted();
  }
  Status clear_browsing_data() override { return noted(); }
  void load_html(const std::string&) override {
    note();
    state_->url = "about:blank";
  }
  Status toggle_devtools() override {
    note();
    return base::Error{"developer tools are not enabled"};
  }
  // facts() already records the call, so a note() here would count it twice.
  bool is_visible() const override { return facts().visible; }
  bool is_maximized() const override { return facts().maximized; }
  std::optional<std::string> current_url() const override {
    note();
    return state_->url;
  }
  // As a toolkit window does, reports its end at once.
  void close() override {
    note();
    if (state_->closed) return;
    // Set before the event fires, so a handler that calls close() again returns at the check above
    // and the event comes only once. The repeated call is still recorded.
    state_->closed = true;
    if (state_->events.destroyed) state_->events.destroyed();
  }

 private:
  void note() const { state_->call_threads.push_back(std::this_thread::get_id()); }
  Status noted() const {
    note();
    return ok_status();
  }
  Status set_visible(bool on) {
    state_->facts.visible = on;
    return noted();
  }
  Status set_maximized(bool on) {
    state_->facts.maximized = on;
    return noted();
  }

  std::shared_ptr<FakeWindowState> state_;
};

}  // namespace

base::Status FakeBackend::init(const Context&, const BackendOptions& options) {
  loop_thread_ = std::this_thread::get_id();
  options_ = options;
  return ok_status();
}

void FakeBackend::run_loop() {
  std::unique_lock lock(mutex_);
  while (!quit_) {
    wake_.wait(lock, [this] { return quit_ || !queue_.empty(); });
    // Quitting wins over waiting work: closures queued behind the one that set quit_ are not run.
    if (quit_) break;
    std::function<void()> closure = std::move(queue_.front());
    queue_.pop_front();
    // The closure runs unlocked because it may call post() or quit_loop(), which lock the same
    // non-recursive mutex.
    lock.unlock();
    closure();
    // Destroys the captures before the lock is taken again, as their destructors may post too.
    closure = nullptr;
    lock.lock();
  }
  ended_ = true;
  // Emptied under the lock that set ended_, so a concurrent post() either lands in this batch or
  // sees ended_. The batch is destroyed on return, after the unlock.
  std::deque<std::function<void()>> unrun = std::move(queue_);
  lock.unlock();
}

void FakeBackend::quit_loop() {
  // Queued like other work, so closures posted earlier run first: with A, quit, B in the queue, A
  // runs and B is dropped.
  post([this] {
    std::lock_guard lock(mutex_);
    quit_ = true;
  });
}

void FakeBackend::post(std::function<void()> closure) {
  std::lock_guard lock(mutex_);
  if (ended_) return;  // the closure is destroyed unrun, once the lock is released
  queue_.push_back(std::move(closure));
  wake_.notify_one();
}

bool FakeBackend::on_loop_thread() const { return std::this_thread::get_id() == loop_thread_; }

base::Result<std::unique_ptr<NativeWindow>> FakeBackend::create_window(const WindowConfig& config,
                                                                       WindowEvents events) {
  auto state = std::make_shared<FakeWindowState>();
  state->config = config;
  state->events = std::move(events);
  state->url = address_of(config.address);
  state->facts.title = config.title;
  state->facts.inner_size = {config.width, config.height};
  state->facts.visible = config.visible;
  state->facts.maximized = config.maximized;
  // Copies the pointer, and must stay ahead of the line below, which moves it into the window.
  windows_.push_back(state);
  return std::unique_ptr<NativeWindow>(std::make_unique<FakeWindow>(std::move(state)));
}

std::shared_ptr<FakeWindowState> FakeBackend::window(std::string_view label) const {
  // Searches from the newest, so a label used again finds the later window, even a closed one.
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
    if ((*it)->config.label == label) return *it;
  }
  return nullptr;
}

}  // namespace tamzo_test
