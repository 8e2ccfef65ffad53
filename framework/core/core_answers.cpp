#include "framework/core/core_answers.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "framework/core/base_directory.h"
#include "framework/core/framework_version.h"
#include "framework/core/path_ops.h"

namespace fw {
namespace {

using nlohmann::json;

std::string missing_text(const ArgsOf& args, std::string_view key) {
  return invalid_args_text(
      args, key,
      "command " + std::string(args.command) + " missing required key " + std::string(key));
}

base::Result<std::uint64_t> required_u64(const ArgsOf& args, std::string_view key) {
  auto value = optional_u64(args, key);
  if (!value) return value.failure();
  if (!*value) return base::Error{missing_text(args, key)};
  return **value;
}

base::Result<double> required_double(const ArgsOf& args, std::string_view key) {
  auto value = optional_double(args, key);
  if (!value) return value.failure();
  if (!*value) return base::Error{missing_text(args, key)};
  return **value;
}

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
  if (!std::isfinite(value)) return 0;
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

}  // namespace

CommandAnswer app_answer(std::string_view command, const ArgsOf& args, const Context& context) {
  if (command == "bundle_type") return json(nullptr);  // not a packaged bundle
  if (command == "framework_version") return json(std::string(kFrameworkVersion));
  if (command == "identifier") return json(context.config.identifier);
  if (command == "name") return json(context.package_info.name);
  if (command == "version") return json(context.package_info.version.to_string());
  if (command == "supports_multiple_windows") return json(true);
  if (command == "register_listener" || command == "remove_listener") return listener_args(args);
  return std::nullopt;
}

json position_json(const Position& position) {
  return {{"x", pixels(position.x)}, {"y", pixels(position.y)}};
}

json size_json(const Size& size) {
  return {{"width", pixels(size.width)}, {"height", pixels(size.height)}};
}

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

std::optional<json> window_query_answer(std::string_view command, const WindowFacts& facts) {
  if (command == "title") return json(facts.title);
  if (command == "inner_position") return position_json(facts.inner_position);
  if (command == "outer_position") return position_json(facts.outer_position);
  if (command == "cursor_position") return position_json(facts.cursor_position);
  if (command == "inner_size") return size_json(facts.inner_size);
  if (command == "outer_size") return size_json(facts.outer_size);
  if (command == "scale_factor") return json(facts.scale_factor);
  if (command == "theme") return json(facts.theme == "dark" ? "dark" : "light");
  if (command == "current_monitor") return monitor_json(facts.current_monitor);
  if (command == "primary_monitor") return monitor_json(facts.primary_monitor);
  if (command == "available_monitors") {
    json out = json::array();
    for (const MonitorFacts& monitor : facts.monitors) out.push_back(monitor_json(monitor));
    return out;
  }
  const std::pair<std::string_view, bool> flags[] = {
      {"is_always_on_top", facts.always_on_top},
      {"is_closable", facts.closable},
      {"is_decorated", facts.decorated},
      {"is_enabled", facts.enabled},
      {"is_focused", facts.focused},
      {"is_fullscreen", facts.fullscreen},
      {"is_maximizable", facts.maximizable},
      {"is_maximized", facts.maximized},
      {"is_minimizable", facts.minimizable},
      {"is_minimized", facts.minimized},
      {"is_resizable", facts.resizable},
      {"is_visible", facts.visible},
  };
  for (const auto& [name, value] : flags) {
    if (command == name) return json(value);
  }
  return std::nullopt;
}

std::optional<json> webview_query_answer(std::string_view command, const WindowFacts& facts) {
  if (command == "webview_position") return position_json(facts.webview_position);
  if (command == "webview_size") return size_json(facts.webview_size);
  return std::nullopt;
}

base::Result<Window> target_window(const App& app, const Window& caller, const ArgsOf& args) {
  auto label = optional_string(args, "label");
  if (!label) return label.failure();
  if (!*label) return caller;
  auto named = app.window(**label);
  if (!named) return base::Error{"window not found"};
  return *named;
}

base::Result<Position> point_args(const ArgsOf& args) {
  auto x = required_double(args, "x");
  if (!x) return x.failure();
  auto y = required_double(args, "y");
  if (!y) return y.failure();
  return Position{*x, *y};
}

CommandAnswer path_answer(std::string_view command, const ArgsOf& args,
                          const PathSurroundings& surroundings) {
  if (command == "resolve_directory") return resolve_directory(args, surroundings);
  if (command == "join" || command == "resolve") {
    auto parts = required_strings(args, "paths");
    if (!parts) return base::Result<json>(parts.failure());
    if (command == "join") return json(path_ops::join(*parts));
    bool absolute = false;
    for (const std::string& part : *parts) absolute = absolute || path_ops::is_absolute(part);
    if (!absolute && surroundings.cwd.empty()) {
      return base::Result<json>(base::Error{"the current directory is unknown"});
    }
    return json(path_ops::resolve(*parts, surroundings.cwd));
  }
  if (command != "basename" && command != "dirname" && command != "extname" &&
      command != "is_absolute" && command != "normalize") {
    return std::nullopt;
  }
  auto path = required_string(args, "path");
  if (!path) return base::Result<json>(path.failure());
  if (command == "basename") {
    auto ext = optional_string(args, "ext");
    if (!ext) return base::Result<json>(ext.failure());
    return json(path_ops::basename(*path, ext->value_or("")));
  }
  if (command == "dirname") return json(path_ops::dirname(*path));
  if (command == "is_absolute") return json(path_ops::is_absolute(*path));
  if (command == "normalize") return json(path_ops::normalize(*path));
  auto ext = path_ops::extname(*path);
  if (!ext) return base::Result<json>(base::Error{"no extension"});
  return json(*ext);
}

}  // namespace fw
