#include "src/remote/remote_build.h"

#include "tamzo/build_settings.h"

namespace tamzo::remote {

bool is_remote_desktop_build(std::string_view panel_address) {
  return panel_address.find("app/remote-desktop") != std::string_view::npos;
}

std::string built_in_panel_address() {
  return "https://" + std::string(settings::kAppHost) + "/app/fenwardesk?standalone=1&sv=1.0.0.11";
}

}  // namespace tamzo::remote
