// Control of the maker's remote-desktop engine; every command refuses unless the built-in
// panel address is the remote-desktop panel's.
#pragma once

#include <string_view>

#include "platform/process.h"
#include "src/command/command_result.h"

namespace tamzo {

// All four run as tasks and wait there for their child programs.
CommandResult tamzo_rd_start(platform::ProcessStarter& processes);
CommandResult tamzo_rd_set_password(std::string_view password, platform::ProcessStarter& processes);
CommandResult tamzo_rd_new_password(platform::ProcessStarter& processes);
CommandResult tamzo_rd_info(platform::ProcessStarter& processes);

}  // namespace tamzo
