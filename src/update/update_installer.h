// Starting the downloaded update installer, and the program's exit after it.
#pragma once

#include <filesystem>
#include <functional>

#include "base/result.h"
#include "framework/app.h"
#include "platform/process.h"
#include "src/update/download_slot.h"

namespace tamzo {

// Answers ok, or the refusal text, for the installer file at a path.
using SignatureCheck = std::function<base::Status(const std::filesystem::path& file)>;

// How an update installer starts, by its file name (ASCII case ignored): ".exe" and ".msi"
// through `cmd /C start "" PATH /S /UPDATE /R` (no window), ".appimage" as the program
// itself, anything else through `xdg-open PATH`. Stdin inherited, stdout and stderr on
// /dev/null.
platform::Command update_installer_command(const std::filesystem::path& file);

// The work of tamzo_update_install up to the started installer: seals the download (see
// sealed_download.h), checks its size ("incomplete download", "size mismatch") and its
// signature, and starts it detached ("Failed to start installer: " and the system's text).
// On success the slot is disarmed and the sealed file's path answered; on any failure after
// sealing the file goes back where it was and the slot stays as it is.
base::Result<std::filesystem::path> start_update_installer(UpdateSlot& slot,
                                                           platform::ProcessStarter& processes,
                                                           const SignatureCheck& verify);

// The body of the exit thread: waits 0.9 s, then ends the application with exit code 0.
void exit_after_update(fw::App app);

// Starts the exit thread; without one, the program stops with "failed to spawn thread".
void start_exit_after_update(const fw::App& app);

}  // namespace tamzo
