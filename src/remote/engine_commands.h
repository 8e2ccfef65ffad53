// The remote-desktop commands for a given panel address and engine search places, so that
// the remote-desktop build's paths can run in any build.
#pragma once

#include <string>
#include <string_view>

#include "platform/process.h"
#include "src/command/command_result.h"
#include "src/remote/engine_path.h"

namespace tamzo::remote {

struct RemoteSetting {
  std::string panel_address;
  EnginePlaces places;
};

// Each answers "not the remote-desktop app" unless the panel address is the remote-desktop
// panel's, and "engine not installed" when no engine is found (rd_info answers
// {"installed":false} instead).

// Starts the engine elevated to install its service; answers null once PowerShell is done.
CommandResult rd_start(const RemoteSetting& setting, platform::ProcessStarter& processes);
// Checks the password ("bad password"), then has the elevated engine set it and waits.
CommandResult rd_set_password(const RemoteSetting& setting, std::string_view password,
                              platform::ProcessStarter& processes);
// Has the engine make a new password; its output is not passed on.
CommandResult rd_new_password(const RemoteSetting& setting, platform::ProcessStarter& processes);
// The engine's status object.
CommandResult rd_info(const RemoteSetting& setting, platform::ProcessStarter& processes);

}  // namespace tamzo::remote
