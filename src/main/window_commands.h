// The window commands of the panel page: change the calling window, open further
// windows on the panel's host, and start further copies of the program.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "framework/app.h"
#include "platform/process.h"
#include "src/command/command_result.h"
#include "url/url.h"

namespace tamzo {

// Runs as a task: every window operation is carried to the event loop.
CommandResult tamzo_window_ctl(const fw::Window& window, std::string_view op,
                               std::optional<double> width, std::optional<double> height);

// Runs as a task.
CommandResult tamzo_open_window(const fw::App& app, std::string_view address,
                                std::optional<double> width, std::optional<double> height,
                                const std::optional<std::string>& label,
                                const std::optional<std::string>& title);

// Runs inline; starts the running program again, detached, on the address.
CommandResult tamzo_open_app_window(std::string_view address, platform::ProcessStarter& processes);

// ---- the rules behind the commands ----

enum class WindowCtlOp { kSize, kClose, kFront, kFramed, kMaximize, kFrameless, kFullscreen };

// The op of tamzo_window_ctl by its exact (case-sensitive) name; nullopt for any other text.
std::optional<WindowCtlOp> parse_window_ctl_op(std::string_view name);

// Keeps the ASCII letters, digits, '_' and '-' of the label, at most 48 of them;
// "tamzo-game" when no label is given or nothing is kept.
std::string sanitize_window_label(const std::optional<std::string>& label);

// The title as given (empty stays empty); the maker's name in Persian when absent.
std::string window_title_or_default(const std::optional<std::string>& title);

struct DimensionRule {
  double fallback;
  double lower;
  double upper;
};

// "size" of tamzo_window_ctl, and a window opened by tamzo_open_window.
inline constexpr DimensionRule kCtlWidth{1280, 320, 7680};
inline constexpr DimensionRule kCtlHeight{800, 240, 4320};
inline constexpr DimensionRule kOpenWidth{1280, 480, 7680};
inline constexpr DimensionRule kOpenHeight{800, 360, 4320};

// An absent value gives the fallback; a present one is raised to the lower bound, then
// lowered to the upper bound. NaN counts as absent (it would pass both comparisons
// unchanged), and the infinities end at the bound on their side.
double clamp_dimension(std::optional<double> value, DimensionRule rule);

// Whether `address` is an https address whose serialized host equals the panel's.
// Port, path, query and fragment are not compared.
bool on_panel_host(const url::Url& address, const url::Url& panel);

// The initialization script of a further window: the panel global, then the page script.
std::string further_window_script(const url::Url& panel);

}  // namespace tamzo
