/*
 * Answers page queries from constant tables that pair a command name with a function. Each
 * *_answer function looks the name up in its table and calls the row's function; nullopt means the
 * table has no such command, while an error inside the answer means a known command failed. App
 * and path rows read the call's arguments, whose errors are returned before any work is done.
 * Window and webview rows read only a WindowFacts snapshot, so they touch no live window. Helpers
 * here turn positions, sizes and monitors into JSON.
 */
#include "framework/core/core_answers.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "framework/core/base_directory.h"
#include "framework/core/find_named.h"
#include "framework/core/framework_version.h"
#include "framework/core/path_ops.h"

namespace fw {
namespace {

using nlohmann::json;

// Names both the command and the key; for key `directory` the detail ends in "missing required key
// directory".
std::string missing_text(const ArgsOf& args, std::string_view key) {
  return invalid_args_text(
      args, key,
      "command " + std::string(args.command) + " missing required key " + std::string(key));
}

// The value has two layers: the outer result fails when the argument could not be read, and the
// inner optional is empty when it was not given. Only the second case gets the missing-key text; a
// read error is passed on as it is.
base::Result<std::uint64_t> required_u64(const ArgsOf& args, std::string_view key) {
  auto value = optional_u64(args, key);
  if (!value) return value.failure();
  if (!*value) return base::Error{missing_text(args, key)};
  return **value;
}

// Same two-layer check as required_u64, for fractional numbers.
base::Result<double> required_double(const ArgsOf& args, std::string_view key) {
  auto value = optional_double(args, key);
  if (!value) return value.failure();
  if (!*value) return base::Error{missing_text(args, key)};
  return **value;
}

// A null value counts as missing, but an empty array is accepted and gives an empty vector. Items
// are not converted: ["a", 3] fails with "item 1 is not one", counting from zero, and nothing of
// the list is returned.
base::Result<std::vector<std::string>> required_strings(const ArgsOf& args, std::string_view key) {
  const json& value = any_value(args, key);
  if (value.is_null()) return base::Error{missing_text(args, key)};
  if (!value.is_array()) {
    return base::Error{invalid_args_text(args, key, "expected an array of strings")};
  }
  std::vector<std::string> out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (!value[i].is_string()) {
      return base::Error{invalid_args_text(
          args, key, "expected an array of strings; item " + std::to_string(i) + " is not one")};
    }
    out.push_back(value[i].get<std::string>());
  }
  return out;
}

// Physical pixels are whole; values beyond what a page's number holds exactly are clamped.
std::int64_t pixels(double value) {
  constexpr double kLimit = 9007199254740991.0;  // 2^53 - 1
  // Must come before the clamp: fmin ignores a NaN operand, so NaN would come out as kLimit.
  // Infinities also give 0 here, not the limit.
  if (!std::isfinite(value)) return 0;
  // Clamping first keeps llround within its range. Halves round away from zero, so 2.5 gives 3 and
  // -2.5 gives -3.
  return static_cast<std::int64_t>(std::llround(std::fmax(-kLimit, std::fmin(kLimit, value))));
}

// The app-level events a page may register for; none exists on desktop Linux, so the
// listener is only checked, not kept.
base::Result<json> listener_args(const ArgsOf& args) {
  auto event = required_string(args, "event");
  if (!event) return event.failure();
  auto handler = required_u64(args, "handler");
  if (!handler) return handler.failure();
  return json(nullptr);
}

// Both arguments are read before the number is looked up, so a bad `path` is reported ahead of an
// unknown directory. Without `path` the answer is the base directory itself; with it, the two are
// joined. For example, directory 2 with path "a/b" answers a/b under the user's cache folder.
base::Result<json> resolve_directory(const ArgsOf& args, const PathSurroundings& surroundings) {
  auto id = required_u64(args, "directory");
  if (!id) return id.failure();
  auto path = optional_string(args, "path");
  if (!path) return path.failure();
  auto directory = base_directory_from_id(*id);
  if (!directory) return base::Error{"unknown base directory"};
  auto base = base_directory_path(*directory, surroundings.identifier);
  if (!base) return base.failure();
  if (!*path) return json(*base);
  const std::string parts[] = {*base, **path};
  return json(path_ops::join(parts));
}

// Rows stay in byte order of their names, as the header promises. The lambdas capture nothing, so
// they convert to the plain function pointer in AppQuery. Where a lambda returns bare json, `->
// Answer` is needed, since its return type must match that pointer's exactly; listener_args
// already returns an Answer.
constexpr AppQuery kAppQueries[] = {
    // Not a packaged bundle.
    {"bundle_type", [](const ArgsOf&, const Context&) -> Answer { return json(nullptr); }},
    {"framework_version",
     [](const ArgsOf&, const Context&) -> Answer { return json(std::string(kFrameworkVersion)); }},
    {"identifier",
     [](const ArgsOf&, const Context& context) -> Answer {
       return json(context.config.identifier);
     }},
    {"name",
     [](const ArgsOf&, const Context& context) -> Answer {
       return json(context.package_info.name);
     }},
    {"register_listener", [](const ArgsOf& args, const Context&) { return listener_args(args); }},
    {"remove_listener", [](const ArgsOf& args, const Context&) { return listener_args(args); }},
    {"supports_multiple_windows",
     [](const ArgsOf&, const Context&) -> Answer { return json(true); }},
    {"version",
     [](const ArgsOf&, const Context& context) -> Answer {
       return json(context.package_info.version.to_string());
     }},
};

}  // namespace

std::span<const AppQuery> app_queries() { return kAppQueries; }

// The row's own error is wrapped in the optional, so callers test the optional first and the
// result inside it second.
CommandAnswer app_answer(std::string_view command, const ArgsOf& args, const Context& context) {
  const AppQuery* query = find_named(app_queries(), command);
  if (!query) return std::nullopt;
  return query->answer(args, context);
}

// Each coordinate is rounded on its own: x 10.6 and y -0.4 answer {"x": 11, "y": 0}.
json position_json(const Position& position) {
  return {{"x", pixels(position.x)}, {"y", pixels(position.y)}};
}

json size_json(const Size& size) {
  return {{"width", pixels(size.width)}, {"height", pixels(size.height)}};
}

// An unnamed monitor keeps its "name" key, with null as the value. The scale factor is not passed
// through pixels(), so 1.25 stays fractional.
json monitor_json(const MonitorFacts& monitor) {
  return {{"name", monitor.name ? json(*monitor.name) : json(nullptr)},
          {"size", size_json(monitor.size)},
          {"position", position_json(monitor.position)},
          {"scaleFactor", monitor.scale_factor},
          {"workArea",
           {{"position", position_json(monitor.work_area_position)},
            {"size", size_json(monitor.work_area_size)}}}};
}

json monitor_json(const std::optional<MonitorFacts>& monitor) {
  return monitor ? monitor_json(*monitor) : json(nullptr);
}

namespace {

// Starts from an explicit array because a default json is null; with no monitors the page gets [].
json monitors_json(const WindowFacts& facts) {
  json out = json::array();
  for (const MonitorFacts& monitor : facts.monitors) out.push_back(monitor_json(monitor));
  return out;
}

// Rows take no arguments and cannot fail, so each answers bare json. The current and primary
// monitor rows pick the optional overload of monitor_json and answer null when there is none. The
// theme row answers "light" for every text other than "dark", including a theme that was never
// filled in.
constexpr FactsQuery kWindowFacts[] = {
    {"available_monitors", monitors_json},
    {"current_monitor", [](const WindowFacts& f) { return monitor_json(f.current_monitor); }},
    {"cursor_position", [](const WindowFacts& f) { return position_json(f.cursor_position); }},
    {"inner_position", [](const WindowFacts& f) { return position_json(f.inner_position); }},
    {"inner_size", [](const WindowFacts& f) { return size_json(f.inner_size); }},
    {"is_always_on_top", [](const WindowFacts& f) { return json(f.always_on_top); }},
    {"is_closable", [](const WindowFacts& f) { return json(f.closable); }},
    {"is_decorated", [](const WindowFacts& f) { return json(f.decorated); }},
    {"is_enabled", [](const WindowFacts& f) { return json(f.enabled); }},
    {"is_focused", [](const WindowFacts& f) { return json(f.focused); }},
    {"is_fullscreen", [](const WindowFacts& f) { return json(f.fullscreen); }},
    {"is_maximizable", [](const WindowFacts& f) { return json(f.maximizable); }},
    {"is_maximized", [](const WindowFacts& f) { return json(f.maximized); }},
    {"is_minimizable", [](const WindowFacts& f) { return json(f.minimizable); }},
    {"is_minimized", [](const WindowFacts& f) { return json(f.minimized); }},
    {"is_resizable", [](const WindowFacts& f) { return json(f.resizable); }},
    {"is_visible", [](const WindowFacts& f) { return json(f.visible); }},
    {"outer_position", [](const WindowFacts& f) { return position_json(f.outer_position); }},
    {"outer_size", [](const WindowFacts& f) { return size_json(f.outer_size); }},
    {"primary_monitor", [](const WindowFacts& f) { return monitor_json(f.primary_monitor); }},
    {"scale_factor", [](const WindowFacts& f) { return json(f.scale_factor); }},
    {"theme", [](const WindowFacts& f) { return json(f.theme == "dark" ? "dark" : "light"); }},
    {"title", [](const WindowFacts& f) { return json(f.title); }},
};

// Kept apart from the window table, so neither lookup answers the other's commands.
constexpr FactsQuery kWebviewFacts[] = {
    {"webview_position", [](const WindowFacts& f) { return position_json(f.webview_position); }},
    {"webview_size", [](const WindowFacts& f) { return size_json(f.webview_size); }},
};

// Shared lookup for both facts tables; the facts must already have been read by the caller.
std::optional<json> facts_answer(std::span<const FactsQuery> queries, std::string_view command,
                                 const WindowFacts& facts) {
  const FactsQuery* query = find_named(queries, command);
  if (!query) return std::nullopt;
  return query->answer(facts);
}

}  // namespace

std::span<const FactsQuery> window_fact_queries() { return kWindowFacts; }
std::span<const FactsQuery> webview_fact_queries() { return kWebviewFacts; }

// Knows only the window table: "webview_size" gives nullopt here, while "inner_size" is answered.
std::optional<json> window_query_answer(std::string_view command, const WindowFacts& facts) {
  return facts_answer(kWindowFacts, command, facts);
}

std::optional<json> webview_query_answer(std::string_view command, const WindowFacts& facts) {
  return facts_answer(kWebviewFacts, command, facts);
}

// The caller is the fallback only when no label was given. A label that cannot be read, or that
// names no window, is an error, so a mistyped label never falls back to the calling window.
base::Result<Window> target_window(const App& app, const Window& caller, const ArgsOf& args) {
  auto label = optional_string(args, "label");
  if (!label) return label.failure();
  if (!*label) return caller;
  auto named = app.window(**label);
  if (!named) return base::Error{"window not found"};
  return *named;
}

// x is read first, so when both are missing the error names x. The values stay fractional; no
// rounding happens here.
base::Result<Position> point_args(const ArgsOf& args) {
  auto x = required_double(args, "x");
  if (!x) return x.failure();
  auto y = required_double(args, "y");
  if (!y) return y.failure();
  return Position{*x, *y};
}

namespace {

// Reads the required `path` argument and answers `op` of it.
template <class Op>
Answer on_path(const ArgsOf& args, Op op) {
  // `op` runs only once the path has been read, and it returns an Answer so that it can still fail
  // for reasons of its own.
  auto path = required_string(args, "path");
  if (!path) return path.failure();
  return op(*path);
}

// Reads the required `paths` argument and answers `op` of it.
template <class Op>
Answer on_paths(const ArgsOf& args, Op op) {
  // An empty array is not an error, so `op` must cope with a list of no parts.
  auto parts = required_strings(args, "paths");
  if (!parts) return parts.failure();
  return op(*parts);
}

// Path work is left to path_ops; the rows read arguments and wrap results. The inner lambdas may
// capture by reference because on_path and on_paths call them before returning.
constexpr PathQuery kPathQueries[] = {
    {"basename",
     [](const ArgsOf& args, const PathSurroundings&) {
       return on_path(args, [&args](const std::string& path) -> Answer {
         // Read after `path`, so if both are bad the error is about `path`.
         auto ext = optional_string(args, "ext");
         if (!ext) return ext.failure();
         return json(path_ops::basename(path, ext->value_or("")));
       });
     }},
    {"dirname",
     [](const ArgsOf& args, const PathSurroundings&) {
       return on_path(
           args, [](const std::string& path) -> Answer { return json(path_ops::dirname(path)); });
     }},
    {"extname",
     [](const ArgsOf& args, const PathSurroundings&) {
       return on_path(args, [](const std::string& path) -> Answer {
         auto ext = path_ops::extname(path);
         // A path without an extension is an error to the page, not a null answer.
         if (!ext) return base::Error{"no extension"};
         return json(*ext);
       });
     }},
    {"is_absolute",
     [](const ArgsOf& args, const PathSurroundings&) {
       return on_path(args, [](const std::string& path) -> Answer {
         return json(path_ops::is_absolute(path));
       });
     }},
    {"join",
     [](const ArgsOf& args, const PathSurroundings&) {
       return on_paths(args, [](const std::vector<std::string>& parts) -> Answer {
         return json(path_ops::join(parts));
       });
     }},
    {"normalize",
     [](const ArgsOf& args, const PathSurroundings&) {
       return on_path(
           args, [](const std::string& path) -> Answer { return json(path_ops::normalize(path)); });
     }},
    {"resolve",
     [](const ArgsOf& args, const PathSurroundings& surroundings) {
       return on_paths(args, [&surroundings](const std::vector<std::string>& parts) -> Answer {
         bool absolute = false;
         for (const std::string& part : parts) absolute = absolute || path_ops::is_absolute(part);
         // The current directory is needed only when no part is absolute: ["a", "/b"] passes with
         // it unknown, while ["a", "b"] and an empty list are refused.
         if (!absolute && surroundings.cwd.empty()) {
           return base::Error{"the current directory is unknown"};
         }
         return json(path_ops::resolve(parts, surroundings.cwd));
       });
     }},
    {"resolve_directory", resolve_directory},
};

}  // namespace

std::span<const PathQuery> path_queries() { return kPathQueries; }

// Works like app_answer, with the surroundings supplied by the caller; the working directory is
// not looked up here.
CommandAnswer path_answer(std::string_view command, const ArgsOf& args,
                          const PathSurroundings& surroundings) {
  const PathQuery* query = find_named(path_queries(), command);
  if (!query) return std::nullopt;
  return query->answer(args, surroundings);
}

}  // namespace fw
