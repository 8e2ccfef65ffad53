// The gate and ready commands of the panel page.
#pragma once

#include "framework/app.h"
#include "src/command/command_result.h"

namespace tamzo {

// Shows the calling window when it is the application's own page.
CommandResult tamzo_gate_open(const fw::Window& window);
CommandResult tamzo_gate_show(const fw::Window& window);
// Answers whether the caller is the application's own page; changes nothing.
CommandResult tamzo_app_ready(const fw::Window& window);

}  // namespace tamzo
