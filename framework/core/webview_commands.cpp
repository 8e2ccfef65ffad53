// plugin:webview: each window holds one webview, under the window's label.
#include "framework/core/core_answers.h"
#include "framework/core/core_commands.h"

namespace fw {
namespace {

void get_all_webviews(const App& app, std::string_view, Invoke& invoke) {
  // The target only decides whether the call is answered; the list itself covers all the
  // application's windows.
  if (!target_or_reject(app, invoke)) return;
  nlohmann::json webviews = nlohmann::json::array();
  for (const Window& each : app.windows()) {
    webviews.push_back({{"label", each.label()}, {"windowLabel", each.label()}});
  }
  invoke.responder.resolve(webviews);
}

void internal_toggle_devtools(const App& app, std::string_view, Invoke& invoke) {
  auto window = target_or_reject(app, invoke);
  if (!window) return;
  base::Status toggled = window->toggle_devtools();
  if (!toggled) return invoke.responder.reject(toggled.error());
  invoke.responder.resolve(nullptr);
}

// Shared by every query in webview_fact_queries(); the command name selects the answer. Being
// registered for those names alone is what lets the last line dereference the answer unchecked.
void serve_webview_fact(const App& app, std::string_view command, Invoke& invoke) {
  auto window = target_or_reject(app, invoke);
  if (!window) return;
  // Read anew for each call, so the answer reflects the window at that moment; a failure is passed
  // on to the page.
  auto facts = window->facts();
  if (!facts) return invoke.responder.reject(facts.error());
  invoke.responder.resolve(*webview_query_answer(command, *facts));
}

constexpr CoreCommand kOwn[] = {
    {"get_all_webviews", get_all_webviews},
    {"internal_toggle_devtools", internal_toggle_devtools},
};

}  // namespace

std::span<const CoreCommand> webview_commands() {
  // Merged and sorted by the first call. Static, because the returned span points into it.
  static const std::vector<CoreCommand> table =
      commands_with(std::span(kOwn), webview_fact_queries(), serve_webview_fact);
  return table;
}

}  // namespace fw
