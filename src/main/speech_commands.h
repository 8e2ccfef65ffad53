// Speech through the speech-dispatcher client `spd-say`, when it is on the search path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/process.h"
#include "src/main/command_result.h"

namespace tamzo {

// All three run inline on the event-loop thread and wait there for their child programs.
CommandResult tts_available(platform::ProcessStarter& processes);
CommandResult tts_speak(platform::ProcessStarter& processes, std::string_view text,
                        const std::optional<std::string>& lang, float rate);
CommandResult tts_stop(platform::ProcessStarter& processes);

}  // namespace tamzo
