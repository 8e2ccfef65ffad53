#include "src/main/speech_commands.h"

namespace tamzo {

CommandResult tts_available(platform::ProcessStarter&) {
  return platform::Error{"tts_available: not yet available"};
}

CommandResult tts_speak(platform::ProcessStarter&, std::string_view, const std::optional<std::string>&,
                        float) {
  return platform::Error{"tts_speak: not yet available"};
}

CommandResult tts_stop(platform::ProcessStarter&) {
  return platform::Error{"tts_stop: not yet available"};
}

}  // namespace tamzo
