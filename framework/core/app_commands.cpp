// plugin:app
#include "framework/core/core_answers.h"
#include "framework/core/core_commands.h"

namespace fw {

bool serve_app_command(const App& app, std::string_view command, Invoke& invoke) {
  CommandAnswer answer = app_answer(command, ArgsOf{invoke.command, invoke.body}, app.context());
  if (!answer) return false;
  if (*answer) {
    invoke.responder.resolve(**answer);
  } else {
    invoke.responder.reject(answer->error());
  }
  return true;
}

}  // namespace fw
