#include "src/tirvan/installed_programs.h"

namespace tamzo {

CommandResult tamzo_tirvan_installed(platform::ProcessStarter&) {
  return platform::Error{"tamzo_tirvan_installed: not yet available"};
}

CommandResult tamzo_tirvan_launch(std::string_view, platform::ProcessStarter&) {
  return platform::Error{"tamzo_tirvan_launch: not yet available"};
}

}  // namespace tamzo
