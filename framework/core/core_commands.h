// The framework's core plugin commands ("plugin:<plugin>|<command>").
#pragma once

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "framework/app.h"
#include "framework/core/core_plugins.h"
#include "framework/ipc/invoke.h"

namespace fw {

// Serves an admitted core command on the loop thread; false when there is no such command.
bool dispatch_core_command(const App& app, Invoke invoke);

// Each available plugin's commands, in byte order.
std::span<const CoreCommand> event_commands();
std::span<const CoreCommand> app_commands();
std::span<const CoreCommand> window_commands();
std::span<const CoreCommand> webview_commands();
std::span<const CoreCommand> path_commands();

// The window a window or webview call is about; when there is none, the call is rejected.
std::optional<Window> target_or_reject(const App& app, const Invoke& invoke);

// A plugin's commands: its own, and every query of a table of answers served by `serve`,
// in byte order.
template <class Query>
std::vector<CoreCommand> commands_with(std::span<const CoreCommand> own,
                                       std::span<const Query> queries, CoreCommandFn serve) {
  std::vector<CoreCommand> table(own.begin(), own.end());
  for (const Query& query : queries) table.push_back(CoreCommand{query.name, serve});
  std::sort(table.begin(), table.end(),
            [](const CoreCommand& a, const CoreCommand& b) { return a.name < b.name; });
  return table;
}

}  // namespace fw
