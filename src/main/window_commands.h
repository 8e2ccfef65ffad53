// The window commands of the panel page: change the calling window, open further
// windows on the panel's host, and start further copies of the program.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "framework/app.h"
#include "platform/process.h"
#include "src/main/command_result.h"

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

}  // namespace tamzo
