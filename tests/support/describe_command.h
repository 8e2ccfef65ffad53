// One line that tells how a child program would be started: for tests that record starts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/process.h"

namespace tamzo_test {

inline std::string stdio_name(const std::optional<platform::Stdio>& mode) {
  if (!mode) return "default";
  return *mode == platform::Stdio::kInherit ? "inherit" : "null";
}

// How, the argument vector, the no-window flag, the stdio choices and any limits.
inline std::string describe_command(std::string_view how, const platform::Command& command) {
  std::string line(how);
  for (const std::string& argument : command.argv) line += " [" + argument + "]";
  if (command.no_window) line += " no-window";
  line += " in=" + stdio_name(command.stdin_mode) + " out=" + stdio_name(command.stdout_mode) +
          " err=" + stdio_name(command.stderr_mode);
  if (command.time_limit) line += " time=" + std::to_string(command.time_limit->count()) + "ms";
  if (command.output_limit) line += " output=" + std::to_string(*command.output_limit);
  return line;
}

}  // namespace tamzo_test
