#include "src/remote/engine_run.h"

#include <utility>

#include "base/utf8.h"
#include "base/white_space.h"

namespace tamzo::remote {

base::Result<std::string> run_capture_stdout(platform::ProcessStarter& processes,
                                             const std::filesystem::path& program,
                                             std::string_view argument) {
  platform::Command command;
  command.argv = {program.string(), std::string(argument)};
  command.no_window = true;
  command.stdin_mode = platform::Stdio::kNull;
  command.stderr_mode = platform::Stdio::kNull;
  auto captured = processes.run_capture_stdout(command);
  if (!captured) return captured.failure();
  return std::string(base::trim_white_space(base::lossy_utf8(captured->standard_output)));
}

base::Status run_powershell(platform::ProcessStarter& processes, std::string script) {
  platform::Command command;
  command.argv = {"powershell", "-NoProfile", "-NonInteractive", "-Command", std::move(script)};
  command.no_window = true;
  command.stdin_mode = platform::Stdio::kInherit;
  command.stdout_mode = platform::Stdio::kInherit;
  command.stderr_mode = platform::Stdio::kInherit;
  auto exit_code = processes.run_wait(command);
  if (!exit_code) return exit_code.failure();
  return base::ok_status();
}

std::string engine_not_installed_error() { return "engine not installed"; }

}  // namespace tamzo::remote
