// plugin:app
#include "framework/core/core_answers.h"
#include "framework/core/core_commands.h"

namespace fw {
namespace {

// `command` must name a row of app_queries(), because the optional that app_answer returns is
// dereferenced untested.
void serve_app_query(const App& app, std::string_view command, Invoke& invoke) {
  CommandAnswer answer = app_answer(command, ArgsOf{invoke.command, invoke.body}, app.context());
  if (*answer) {
    invoke.responder.resolve(**answer);
  } else {
    invoke.responder.reject(answer->error());
  }
}

}  // namespace

std::span<const CoreCommand> app_commands() {
  // Static, so it is built once and the returned span stays valid.
  static const std::vector<CoreCommand> table =
      commands_with<AppQuery>({}, app_queries(), serve_app_query);
  return table;
}

}  // namespace fw
