// The framework's own core plugins and the commands pages may call on them.
#pragma once

#include <span>
#include <string_view>

#include "framework/ipc/invoke.h"

namespace fw {

// Serves one admitted call of a core command on the loop thread; `command` is its name
// within the plugin.
using CoreCommandFn = void (*)(const App& app, std::string_view command, Invoke& invoke);

struct CoreCommand {
  std::string_view name;
  CoreCommandFn serve;
};

struct CorePlugin {
  std::string_view name;                       // "window" for "plugin:window|..."
  std::span<const std::string_view> commands;  // in byte order; all in its default set
  // The same commands with their functions; empty when the plugin is not available in
  // this application, and every command answers so.
  std::span<const CoreCommand> table;
};

// In the order of the framework's "core" default set.
std::span<const CorePlugin> core_plugins();

}  // namespace fw
