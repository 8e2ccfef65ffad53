#include "src/update/update_installer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

#include "src/update/installer_name.h"
#include "src/update/sealed_download.h"

namespace tamzo {

platform::Command update_installer_command(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  platform::Command command;
  if (ends_with_ascii_nocase(name, ".exe") || ends_with_ascii_nocase(name, ".msi")) {
    command.argv = {"cmd", "/C", "start", "", file.string(), "/S", "/UPDATE", "/R"};
    command.no_window = true;
  } else if (ends_with_ascii_nocase(name, ".appimage")) {
    command.argv = {file.string()};
  } else {
    command.argv = {"xdg-open", file.string()};
  }
  command.stdin_mode = platform::Stdio::kInherit;
  command.stdout_mode = platform::Stdio::kNull;
  command.stderr_mode = platform::Stdio::kNull;
  return command;
}

base::Result<std::filesystem::path> start_update_installer(UpdateSlot& slot,
                                                           platform::ProcessStarter& processes,
                                                           const SignatureCheck& verify) {
  auto sealed = seal_download(slot);
  if (!sealed) return sealed.failure();
  const auto refuse = [&sealed](std::string text) {
    restore_sealed(*sealed);
    return base::Error{std::move(text)};
  };
  if (sealed->size == 0 || sealed->size != sealed->received) {
    return refuse("incomplete download");
  }
  if (sealed->total != 0 && sealed->total != sealed->received) return refuse("size mismatch");
  if (auto verified = verify(sealed->path); !verified) return refuse(verified.error());
  if (auto same = confirm_sealed(*sealed); !same) return refuse(same.error());
  if (auto started = processes.start_detached(update_installer_command(sealed->path)); !started) {
    return refuse("Failed to start installer: " + started.error());
  }
  disarm_if_unchanged(slot, *sealed);
  return sealed->path;
}

void exit_after_update(fw::App app) {
  std::this_thread::sleep_for(std::chrono::nanoseconds(900'000'000));
  app.exit(0);
}

void start_exit_after_update(const fw::App& app) {
  try {
    std::thread(exit_after_update, app).detach();
  } catch (const std::system_error&) {
    std::fputs("failed to spawn thread\n", stderr);
    std::fflush(stderr);
    std::abort();
  }
}

}  // namespace tamzo
