#include "src/remote/remote_commands.h"

namespace tamzo {
namespace {

CommandResult not_yet(const char* name) {
  return platform::Error{std::string(name) + ": not yet available"};
}

}  // namespace

CommandResult tamzo_rd_start(platform::ProcessStarter&) { return not_yet("tamzo_rd_start"); }
CommandResult tamzo_rd_set_password(std::string_view, platform::ProcessStarter&) {
  return not_yet("tamzo_rd_set_password");
}
CommandResult tamzo_rd_new_password(platform::ProcessStarter&) {
  return not_yet("tamzo_rd_new_password");
}
CommandResult tamzo_rd_info(platform::ProcessStarter&) { return not_yet("tamzo_rd_info"); }

}  // namespace tamzo
