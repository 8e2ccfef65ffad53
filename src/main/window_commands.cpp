#include "src/main/window_commands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "platform/current_executable.h"
#include "scripts/page_script.h"
#include "src/main/addresses.h"
#include "src/main/quoted_literal.h"

namespace tamzo {
namespace {

constexpr std::size_t kMaxLabelLength = 48;
constexpr std::string_view kDefaultLabel = "tamzo-game";
constexpr std::string_view kDefaultTitle = "تامزو";

constexpr std::array<std::pair<std::string_view, WindowCtlOp>, 7> kCtlOps{{
    {"size", WindowCtlOp::kSize},
    {"close", WindowCtlOp::kClose},
    {"front", WindowCtlOp::kFront},
    {"framed", WindowCtlOp::kFramed},
    {"maximize", WindowCtlOp::kMaximize},
    {"frameless", WindowCtlOp::kFrameless},
    {"fullscreen", WindowCtlOp::kFullscreen},
}};

bool label_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

CommandResult answer(const base::Status& status) {
  if (!status) return status.failure();
  return null_result();
}

CommandResult set_ctl_size(const fw::Window& window, std::optional<double> width,
                           std::optional<double> height) {
  // Leaving fullscreen and maximized state is best effort: the size is set either way.
  (void)window.set_fullscreen(false);
  (void)window.unmaximize();
  const fw::Size size{clamp_dimension(width, kCtlWidth), clamp_dimension(height, kCtlHeight)};
  base::Status resized = window.set_size(size);
  if (!resized) return resized.failure();
  (void)window.center();
  return null_result();
}

}  // namespace

std::optional<WindowCtlOp> parse_window_ctl_op(std::string_view name) {
  for (const auto& [text, op] : kCtlOps) {
    if (text == name) return op;
  }
  return std::nullopt;
}

std::string sanitize_window_label(const std::optional<std::string>& label) {
  std::string kept;
  if (label) {
    for (char c : *label) {
      if (kept.size() == kMaxLabelLength) break;
      if (label_char(c)) kept += c;
    }
  }
  if (kept.empty()) return std::string(kDefaultLabel);
  return kept;
}

std::string window_title_or_default(const std::optional<std::string>& title) {
  return title ? *title : std::string(kDefaultTitle);
}

double clamp_dimension(std::optional<double> value, DimensionRule rule) {
  if (!value || std::isnan(*value)) return rule.fallback;
  return std::min(std::max(*value, rule.lower), rule.upper);
}

bool on_panel_host(const url::Url& address, const url::Url& panel) {
  if (address.scheme() != "https") return false;
  const auto host = address.host();
  const auto panel_host = panel.host();
  return host && panel_host && *host == *panel_host;
}

std::string further_window_script(const url::Url& panel) {
  std::string script = "window.__TZ_PANEL_URL=";
  script += quoted_literal(panel.href());
  script += ";\n";
  script += scripts::page_script();
  return script;
}

CommandResult tamzo_window_ctl(const fw::Window& window, std::string_view op,
                               std::optional<double> width, std::optional<double> height) {
  const auto parsed = parse_window_ctl_op(op);
  if (!parsed) return base::Error{"tamzo_window_ctl: unknown op"};
  switch (*parsed) {
    case WindowCtlOp::kSize:
      return set_ctl_size(window, width, height);
    case WindowCtlOp::kClose:
      return answer(window.close());
    case WindowCtlOp::kFront:
      (void)window.show();
      return answer(window.set_focus());
    case WindowCtlOp::kFramed:
      return answer(window.set_decorations(true));
    case WindowCtlOp::kFrameless:
      return answer(window.set_decorations(false));
    case WindowCtlOp::kMaximize:
      return answer(window.maximize());
    case WindowCtlOp::kFullscreen:
      return answer(window.set_fullscreen(true));
  }
  return base::Error{"tamzo_window_ctl: unknown op"};
}

CommandResult tamzo_open_window(const fw::App& app, std::string_view address,
                                std::optional<double> width, std::optional<double> height,
                                const std::optional<std::string>& label,
                                const std::optional<std::string>& title) {
  const auto panel = url::parse(panel_address());
  if (!panel) return base::Error{"tamzo_open_window: no panel address"};
  auto target = url::parse(address);
  if (!target) return base::Error{"tamzo_open_window: bad address"};
  if (!on_panel_host(*target, *panel)) {
    return base::Error{"tamzo_open_window: foreign host refused"};
  }

  fw::WindowConfig config;
  config.label = sanitize_window_label(label);
  config.title = window_title_or_default(title);
  config.address = std::move(*target);
  config.width = clamp_dimension(width, kOpenWidth);
  config.height = clamp_dimension(height, kOpenHeight);
  config.focus = true;
  config.initialization_script = further_window_script(*panel);

  // Lookup and creation in one loop turn, so that two calls with one label make one window.
  auto outcome = app.run_on_loop([&]() -> CommandResult {
    if (auto existing = app.window(config.label)) {
      (void)existing->show();
      (void)existing->set_focus();
      return null_result();
    }
    auto created = app.create_window(std::move(config));
    if (!created) return created.failure();
    (void)created->set_focus();
    return null_result();
  });
  if (!outcome) return outcome.failure();
  return std::move(*outcome);
}

CommandResult tamzo_open_app_window(std::string_view address, platform::ProcessStarter& processes) {
  const auto panel = url::parse(panel_address());
  if (!panel) return base::Error{"tamzo_open_app_window: no panel address"};
  const auto target = url::parse(address);
  if (!target) return base::Error{"bad address"};
  if (!on_panel_host(*target, *panel)) return base::Error{"foreign host refused"};

  auto program = platform::current_executable();
  if (!program) return program.failure();
  platform::Command command;
  command.argv = {std::move(*program), target->href()};
  command.no_window = false;
  // The copy writes its log where this one does.
  command.stdout_mode = platform::Stdio::kInherit;
  command.stderr_mode = platform::Stdio::kInherit;
  return answer(processes.start_detached(command));
}

}  // namespace tamzo
