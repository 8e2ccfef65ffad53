// Internal state behind App and Window handles.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "framework/app.h"
#include "framework/ipc/event_listeners.h"
#include "framework/ipc/invoke.h"
#include "framework/ipc/message.h"

namespace fw {

struct WindowRecord {
  std::string label;
  AppShared* app = nullptr;              // the app outlives every window
  std::unique_ptr<NativeWindow> native;  // loop thread only; null once destroyed
  std::atomic<bool> alive{true};
  Window::NavigationFailedHandler navigation_failed;  // loop thread only
  Window::FocusHandler focus_changed;                 // loop thread only
};

struct AppShared : std::enable_shared_from_this<AppShared> {
  Context context;
  std::unique_ptr<Backend> backend;
  ManagedState state;
  SetupHook setup;
  InvokeHandler invoke_handler;
  std::string invoke_key;  // per process, from the system's random source
  EventListeners listeners;
  IpcMessageReader message_reader;  // loop thread only

  std::once_flag runtime_once;
  std::unique_ptr<Runtime> runtime;

  mutable std::mutex windows_mutex;
  std::map<std::string, std::shared_ptr<WindowRecord>, std::less<>> windows;

  std::atomic<int> exit_code{0};

  base::Status run_on_loop(std::function<void()> fn);
  void window_destroyed(const std::shared_ptr<WindowRecord>& record);
  void page_message(const std::shared_ptr<WindowRecord>& record, IpcText text, Responder responder);
  void deliver_event(const std::shared_ptr<WindowRecord>& record, std::string_view event,
                     std::string_view payload_json, const std::vector<std::uint64_t>& handlers);
};

}  // namespace fw
