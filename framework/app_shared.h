// Internal state behind App and Window handles.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "framework/app.h"

namespace fw {

struct WindowRecord {
  std::string label;
  AppShared* app = nullptr;              // the app outlives every window
  std::unique_ptr<NativeWindow> native;  // loop thread only; null once destroyed
  std::atomic<bool> alive{true};
};

struct AppShared {
  Context context;
  std::unique_ptr<Backend> backend;
  ManagedState state;
  SetupHook setup;

  mutable std::mutex windows_mutex;
  std::map<std::string, std::shared_ptr<WindowRecord>, std::less<>> windows;

  std::atomic<int> exit_code{0};

  platform::Status run_on_loop(std::function<void()> fn);
  void window_destroyed(const std::shared_ptr<WindowRecord>& record);
};

}  // namespace fw
