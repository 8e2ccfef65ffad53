// The application's command handler: matches the name, reads the arguments and runs
// the command inline, as a task, or as a task whose blocking work goes to the pool.
#pragma once

#include <span>
#include <string_view>

#include "framework/ipc/invoke.h"

namespace tamzo {

enum class RunMode { kInline, kTask, kTaskPool };

struct ServedCommand {
  std::string_view name;
  RunMode mode;
  void (*run)(fw::Invoke& call);  // reads the arguments, runs the body, answers
};

// The served commands, in byte order of their names.
std::span<const ServedCommand> served_commands();
// Exact match: case-sensitive, whole name.
const ServedCommand* find_served_command(std::string_view name);

// Served: true, and the command answers (at once or from its task). Not served:
// false, the call left unanswered.
bool invoke_handler(fw::Invoke call);

}  // namespace tamzo
