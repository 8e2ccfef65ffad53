// plugin:webview: each window holds one webview, under the window's label.
#include "framework/core/core_answers.h"
#include "framework/core/core_commands.h"

namespace fw {

bool serve_webview_command(const App& app, std::string_view command, Invoke& invoke) {
  ArgsOf args{invoke.command, invoke.body};
  const Responder& responder = invoke.responder;
  auto window = target_window(app, invoke.window, args);
  if (!window) return responder.reject(window.error()), true;

  if (command == "get_all_webviews") {
    nlohmann::json webviews = nlohmann::json::array();
    for (const Window& each : app.windows()) {
      webviews.push_back({{"label", each.label()}, {"windowLabel", each.label()}});
    }
    responder.resolve(webviews);
    return true;
  }
  if (command == "internal_toggle_devtools") {
    base::Status toggled = window->toggle_devtools();
    if (!toggled) return responder.reject(toggled.error()), true;
    responder.resolve(nullptr);
    return true;
  }
  auto facts = window->facts();
  if (!facts) return responder.reject(facts.error()), true;
  auto answer = webview_query_answer(command, *facts);
  if (!answer) return false;
  responder.resolve(*answer);
  return true;
}

}  // namespace fw
