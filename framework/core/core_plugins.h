// The framework's own core plugins and the commands pages may call on them.
#pragma once

#include <span>
#include <string_view>

namespace fw {

struct CorePlugin {
  std::string_view name;                       // "window" for "plugin:window|..."
  std::span<const std::string_view> commands;  // in byte order; all in its default set
  bool available;                              // false: every command answers "unavailable"
};

// In the order of the framework's "core" default set.
std::span<const CorePlugin> core_plugins();

}  // namespace fw
