// The framework's core plugin commands ("plugin:<plugin>|<command>").
#pragma once

#include <string_view>

#include "framework/app.h"
#include "framework/ipc/invoke.h"

namespace fw {

// Serves an admitted core command on the loop thread; false when there is no such command.
bool dispatch_core_command(const App& app, Invoke invoke);

// One plugin's commands: false when the plugin has no such command.
bool serve_event_command(const App& app, std::string_view command, Invoke& invoke);
bool serve_app_command(const App& app, std::string_view command, Invoke& invoke);
bool serve_window_command(const App& app, std::string_view command, Invoke& invoke);
bool serve_webview_command(const App& app, std::string_view command, Invoke& invoke);
bool serve_path_command(const App& app, std::string_view command, Invoke& invoke);

}  // namespace fw
