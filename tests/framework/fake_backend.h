// A backend without a display, for tests of the framework above its engine seam. Its loop
// runs on the thread that initialised it; its windows record what was asked of them, and
// a test plays the engine's part by calling a window's events on the loop thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/backend.h"

namespace tamzo_test {

using fw::Backend;
using fw::BackendOptions;
using fw::Context;
using fw::NativeWindow;
using fw::WindowConfig;
using fw::WindowEvents;
using fw::WindowFacts;

// What a test sees of one fake window; it outlives the window.
struct FakeWindowState {
  WindowConfig config;
  WindowEvents events;
  std::optional<std::string> url;    // the top-level address, as the engine would report it
  std::vector<std::string> scripts;  // every script evaluated, in order
  WindowFacts facts;
  bool closed = false;
  std::vector<std::thread::id> call_threads;  // the thread of every operation asked for
};

class FakeBackend final : public Backend {
 public:
  base::Status init(const Context& context, const BackendOptions& options) override;
  void run_loop() override;
  void quit_loop() override;
  void post(std::function<void()> closure) override;
  bool on_loop_thread() const override;
  base::Result<std::unique_ptr<NativeWindow>> create_window(const WindowConfig& config,
                                                            WindowEvents events) override;

  // What init() was given.
  const BackendOptions& options() const { return options_; }
  // The windows made so far, in order, closed ones included. Loop thread.
  const std::vector<std::shared_ptr<FakeWindowState>>& windows() const { return windows_; }
  // The last window made with `label`; null when none was.
  std::shared_ptr<FakeWindowState> window(std::string_view label) const;

 private:
  BackendOptions options_;
  std::thread::id loop_thread_;
  std::vector<std::shared_ptr<FakeWindowState>> windows_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool quit_ = false;
  bool ended_ = false;
};

}  // namespace tamzo_test
