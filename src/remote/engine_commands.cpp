#include "src/remote/engine_commands.h"

#include <optional>
#include <utility>

#include "base/utf8.h"
#include "src/remote/engine_run.h"
#include "src/remote/engine_scripts.h"
#include "src/remote/engine_status.h"
#include "src/remote/remote_build.h"

namespace tamzo::remote {
namespace {

base::Error not_remote_desktop() { return base::Error{"not the remote-desktop app"}; }

// The engine path as it is written into scripts.
std::string display_form(const std::filesystem::path& engine) {
  return base::lossy_utf8(engine.string());
}

CommandResult powershell_answer(platform::ProcessStarter& processes, std::string script) {
  auto status = run_powershell(processes, std::move(script));
  if (!status) return status.failure();
  return null_result();
}

}  // namespace

CommandResult rd_start(const RemoteSetting& setting, platform::ProcessStarter& processes) {
  if (!is_remote_desktop_build(setting.panel_address)) return not_remote_desktop();
  const auto engine = remote_engine_path(setting.places);
  if (!engine) return base::Error{engine_not_installed_error()};
  return powershell_answer(processes, install_service_script(display_form(*engine)));
}

CommandResult rd_set_password(const RemoteSetting& setting, std::string_view password,
                              platform::ProcessStarter& processes) {
  if (!is_remote_desktop_build(setting.panel_address)) return not_remote_desktop();
  if (!is_acceptable_password(password)) return base::Error{"bad password"};
  const auto engine = remote_engine_path(setting.places);
  if (!engine) return base::Error{engine_not_installed_error()};
  return powershell_answer(processes, set_password_script(display_form(*engine), password));
}

CommandResult rd_new_password(const RemoteSetting& setting, platform::ProcessStarter& processes) {
  if (!is_remote_desktop_build(setting.panel_address)) return not_remote_desktop();
  const auto engine = remote_engine_path(setting.places);
  if (!engine) return base::Error{engine_not_installed_error()};
  auto output = run_capture_stdout(processes, *engine, "--tamzo-new-password");
  if (!output) return output.failure();
  return null_result();
}

CommandResult rd_info(const RemoteSetting& setting, platform::ProcessStarter& processes) {
  if (!is_remote_desktop_build(setting.panel_address)) return not_remote_desktop();
  const auto engine = remote_engine_path(setting.places);
  if (!engine) return engine_missing_status();
  auto output = run_capture_stdout(processes, *engine, "--tamzo-info");
  if (!output) return output.failure();
  return engine_status(output.value());
}

}  // namespace tamzo::remote
