#include "src/main/window_commands.h"

namespace tamzo {

CommandResult tamzo_window_ctl(const fw::Window&, std::string_view, std::optional<double>,
                               std::optional<double>) {
  return platform::Error{"tamzo_window_ctl: not yet available"};
}

CommandResult tamzo_open_window(const fw::App&, std::string_view, std::optional<double>,
                                std::optional<double>, const std::optional<std::string>&,
                                const std::optional<std::string>&) {
  return platform::Error{"tamzo_open_window: not yet available"};
}

CommandResult tamzo_open_app_window(std::string_view, platform::ProcessStarter&) {
  return platform::Error{"tamzo_open_app_window: not yet available"};
}

}  // namespace tamzo
