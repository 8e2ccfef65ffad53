// What the app, window, webview and path commands answer, as plain functions of what
// they read: the application's context, a window's facts and the call's arguments.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "framework/app.h"
#include "framework/backend.h"
#include "framework/context.h"
#include "framework/ipc/args.h"

namespace fw {

using Answer = base::Result<nlohmann::json>;
// An answer, or nullopt when the plugin has no such command.
using CommandAnswer = std::optional<Answer>;

// plugin:app: every command, in byte order.
struct AppQuery {
  std::string_view name;
  Answer (*answer)(const ArgsOf& args, const Context& context);
};
std::span<const AppQuery> app_queries();
CommandAnswer app_answer(std::string_view command, const ArgsOf& args, const Context& context);

// {"x","y"} and {"width","height"}, in whole physical pixels.
nlohmann::json position_json(const Position& position);
nlohmann::json size_json(const Size& size);
// {"name", "size", "position", "scaleFactor", "workArea": {"position", "size"}}.
nlohmann::json monitor_json(const MonitorFacts& monitor);
nlohmann::json monitor_json(const std::optional<MonitorFacts>& monitor);  // null when none

// The window and webview queries that read only the window's facts, in byte order.
struct FactsQuery {
  std::string_view name;
  nlohmann::json (*answer)(const WindowFacts& facts);
};
std::span<const FactsQuery> window_fact_queries();
std::span<const FactsQuery> webview_fact_queries();
// Such a query's answer; nullopt for any other command.
std::optional<nlohmann::json> window_query_answer(std::string_view command,
                                                  const WindowFacts& facts);
std::optional<nlohmann::json> webview_query_answer(std::string_view command,
                                                   const WindowFacts& facts);

// The window a window or webview command asks about: the one its optional `label`
// argument names, else the calling window. An unknown label is "window not found".
base::Result<Window> target_window(const App& app, const Window& caller, const ArgsOf& args);

// The screen point of monitor_from_point: numbers `x` and `y`, both required.
base::Result<Position> point_args(const ArgsOf& args);

// What the path commands read besides their arguments.
struct PathSurroundings {
  std::string cwd;  // empty when unknown
  std::string identifier;
};

// plugin:path: every command, in byte order.
struct PathQuery {
  std::string_view name;
  Answer (*answer)(const ArgsOf& args, const PathSurroundings& surroundings);
};
std::span<const PathQuery> path_queries();
CommandAnswer path_answer(std::string_view command, const ArgsOf& args,
                          const PathSurroundings& surroundings);

}  // namespace fw
