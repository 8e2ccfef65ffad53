// plugin:path
#include <filesystem>
#include <system_error>

#include "framework/core/core_answers.h"
#include "framework/core/core_commands.h"

namespace fw {
namespace {

void serve_path_query(const App& app, std::string_view command, Invoke& invoke) {
  PathSurroundings surroundings;
  surroundings.identifier = app.context().config.identifier;
  // Only "resolve" pays for the look-up of the current directory. The error_code overload does not
  // throw when the directory cannot be read; `cwd` then keeps its initial value.
  if (command == "resolve") {
    std::error_code error;
    std::filesystem::path cwd = std::filesystem::current_path(error);
    if (!error) surroundings.cwd = cwd.string();
  }
  CommandAnswer answer = path_answer(command, ArgsOf{invoke.command, invoke.body}, surroundings);
  // The outer layer is taken off unchecked: this function is registered only for names from
  // path_queries().
  if (*answer) {
    invoke.responder.resolve(**answer);
  } else {
    invoke.responder.reject(answer->error());
  }
}

}  // namespace

std::span<const CoreCommand> path_commands() {
  static const std::vector<CoreCommand> table =
      commands_with<PathQuery>({}, path_queries(), serve_path_query);
  return table;
}

}  // namespace fw
