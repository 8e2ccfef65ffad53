#include "framework/core/core_commands.h"

#include <algorithm>

#include "framework/core/core_plugins.h"

namespace fw {

bool dispatch_core_command(const App& app, Invoke invoke) {
  std::string_view key = invoke.command;
  constexpr std::string_view kPrefix = "plugin:";
  if (key.substr(0, kPrefix.size()) != kPrefix) return false;
  key.remove_prefix(kPrefix.size());
  std::size_t bar = key.find('|');
  if (bar == std::string_view::npos) return false;
  std::string_view plugin = key.substr(0, bar);
  std::string_view command = key.substr(bar + 1);

  auto plugins = core_plugins();
  auto known = std::find_if(plugins.begin(), plugins.end(),
                            [&](const CorePlugin& p) { return p.name == plugin; });
  if (known == plugins.end()) return false;
  if (std::find(known->commands.begin(), known->commands.end(), command) == known->commands.end()) {
    return false;
  }
  if (!known->available) {
    invoke.responder.reject("the " + std::string(plugin) +
                            " plugin is not available in this application");
    return true;
  }
  if (plugin == "event") return serve_event_command(app, command, invoke);
  if (plugin == "app") return serve_app_command(app, command, invoke);
  if (plugin == "window") return serve_window_command(app, command, invoke);
  if (plugin == "webview") return serve_webview_command(app, command, invoke);
  if (plugin == "path") return serve_path_command(app, command, invoke);
  return false;
}

}  // namespace fw
