// plugin:window
#include "framework/core/core_answers.h"
#include "framework/core/core_commands.h"

namespace fw {
namespace {

// A call without a valid target is rejected for that reason first; only then does the platform
// answer follow.
void unsupported(const App& app, std::string_view, Invoke& invoke) {
  if (!target_or_reject(app, invoke)) return;
  invoke.responder.reject("unsupported on this platform");
}

void get_all_windows(const App& app, std::string_view, Invoke& invoke) {
  if (!target_or_reject(app, invoke)) return;
  nlohmann::json labels = nlohmann::json::array();
  for (const Window& each : app.windows()) labels.push_back(each.label());
  invoke.responder.resolve(labels);
}

// The page gets null on success, not the new state; "maximized or not" has to be asked separately.
void internal_toggle_maximize(const App& app, std::string_view, Invoke& invoke) {
  auto window = target_or_reject(app, invoke);
  if (!window) return;
  base::Status toggled = window->toggle_maximize();
  if (!toggled) return invoke.responder.reject(toggled.error());
  invoke.responder.resolve(nullptr);
}

// Checks run in the order target, point, monitor, and each failure returns at once, so the
// responder is answered a single time.
void monitor_from_point(const App& app, std::string_view, Invoke& invoke) {
  auto window = target_or_reject(app, invoke);
  if (!window) return;
  auto point = point_args(ArgsOf{invoke.command, invoke.body});
  if (!point) return invoke.responder.reject(point.error());
  auto monitor = window->monitor_at(*point);
  if (!monitor) return invoke.responder.reject(monitor.error());
  invoke.responder.resolve(monitor_json(*monitor));
}

// Serves the names from window_fact_queries() only, which is why the answer is dereferenced
// unchecked.
void serve_window_fact(const App& app, std::string_view command, Invoke& invoke) {
  auto window = target_or_reject(app, invoke);
  if (!window) return;
  auto facts = window->facts();
  if (!facts) return invoke.responder.reject(facts.error());
  invoke.responder.resolve(*window_query_answer(command, *facts));
}

// commands_with sorts these together with the fact queries, so order does not matter here. A name
// must not also be a fact query: dispatch takes the first match, and the sort does not fix which
// of two equals comes first.
constexpr CoreCommand kOwn[] = {
    {"activity_name", unsupported},
    {"get_all_windows", get_all_windows},
    {"internal_toggle_maximize", internal_toggle_maximize},
    {"monitor_from_point", monitor_from_point},
    {"scene_identifier", unsupported},
};

}  // namespace

std::span<const CoreCommand> window_commands() {
  // Static, because the returned span refers to its elements.
  static const std::vector<CoreCommand> table =
      commands_with(std::span(kOwn), window_fact_queries(), serve_window_fact);
  return table;
}

}  // namespace fw
