/*
 * Routes a "plugin:..." key to the function that serves it. dispatch_core_command splits the key,
 * finds the plugin in core_plugins() and uses the command's position in the name list as the index
 * into the function table. It returns false before the responder is touched; once it returns true,
 * a rejection or the plugin's function has taken over.
 */
#include "framework/core/core_commands.h"

#include "framework/core/core_answers.h"
#include "framework/core/find_named.h"

namespace fw {

bool dispatch_core_command(const App& app, Invoke invoke) {
  std::string_view key = invoke.command;
  constexpr std::string_view kPrefix = "plugin:";
  if (key.substr(0, kPrefix.size()) != kPrefix) return false;
  key.remove_prefix(kPrefix.size());
  std::size_t bar = key.find('|');
  if (bar == std::string_view::npos) return false;
  std::string_view plugin_name = key.substr(0, bar);
  std::string_view command_name = key.substr(bar + 1);

  const CorePlugin* plugin = find_named(core_plugins(), plugin_name);
  if (!plugin) return false;
  auto known = std::find(plugin->commands.begin(), plugin->commands.end(), command_name);
  if (known == plugin->commands.end()) return false;
  if (plugin->table.empty()) {
    invoke.responder.reject("the " + std::string(plugin_name) +
                            " plugin is not available in this application");
    return true;
  }
  // Needs `commands` and `table` in one order: a name found at position 2 is served by table[2].
  const CoreCommand& command = plugin->table[known - plugin->commands.begin()];
  command.serve(app, command.name, invoke);
  return true;
}

std::optional<Window> target_or_reject(const App& app, const Invoke& invoke) {
  auto window = target_window(app, invoke.window, ArgsOf{invoke.command, invoke.body});
  if (!window) {
    invoke.responder.reject(window.error());
    return std::nullopt;
  }
  return *window;
}

}  // namespace fw
