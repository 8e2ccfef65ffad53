// The maker's installed programs, and starting one of them.
#pragma once

#include <string_view>

#include "platform/process.h"
#include "src/main/command_result.h"

namespace tamzo {

// The blocking work of tamzo_tirvan_installed; runs on the runtime's blocking pool.
CommandResult tamzo_tirvan_installed(platform::ProcessStarter& processes);

// Runs inline.
CommandResult tamzo_tirvan_launch(std::string_view path, platform::ProcessStarter& processes);

}  // namespace tamzo
