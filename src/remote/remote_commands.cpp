#include "src/remote/remote_commands.h"

#include "src/remote/engine_commands.h"
#include "src/remote/remote_build.h"

namespace tamzo {
namespace {

// The built-in panel address and this process's engine search places, read at each call.
remote::RemoteSetting this_shell() {
  return {remote::built_in_panel_address(), remote::engine_places_of_this_process()};
}

}  // namespace

CommandResult tamzo_rd_start(platform::ProcessStarter& processes) {
  return remote::rd_start(this_shell(), processes);
}

CommandResult tamzo_rd_set_password(std::string_view password,
                                    platform::ProcessStarter& processes) {
  return remote::rd_set_password(this_shell(), password, processes);
}

CommandResult tamzo_rd_new_password(platform::ProcessStarter& processes) {
  return remote::rd_new_password(this_shell(), processes);
}

CommandResult tamzo_rd_info(platform::ProcessStarter& processes) {
  return remote::rd_info(this_shell(), processes);
}

}  // namespace tamzo
