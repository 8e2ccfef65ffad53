// plugin:window
#include "framework/core/core_answers.h"
#include "framework/core/core_commands.h"

namespace fw {

bool serve_window_command(const App& app, std::string_view command, Invoke& invoke) {
  ArgsOf args{invoke.command, invoke.body};
  const Responder& responder = invoke.responder;
  auto window = target_window(app, invoke.window, args);
  if (!window) return responder.reject(window.error()), true;

  if (command == "activity_name" || command == "scene_identifier") {
    responder.reject("unsupported on this platform");
    return true;
  }
  if (command == "get_all_windows") {
    nlohmann::json labels = nlohmann::json::array();
    for (const Window& each : app.windows()) labels.push_back(each.label());
    responder.resolve(labels);
    return true;
  }
  if (command == "internal_toggle_maximize") {
    base::Status toggled = window->toggle_maximize();
    if (!toggled) return responder.reject(toggled.error()), true;
    responder.resolve(nullptr);
    return true;
  }
  if (command == "monitor_from_point") {
    auto point = point_args(args);
    if (!point) return responder.reject(point.error()), true;
    auto monitor = window->monitor_at(*point);
    if (!monitor) return responder.reject(monitor.error()), true;
    responder.resolve(monitor_json(*monitor));
    return true;
  }
  auto facts = window->facts();
  if (!facts) return responder.reject(facts.error()), true;
  auto answer = window_query_answer(command, *facts);
  if (!answer) return false;
  responder.resolve(*answer);
  return true;
}

}  // namespace fw
