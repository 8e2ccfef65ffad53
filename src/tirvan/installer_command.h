// How a downloaded catalogue installer is run.
#pragma once

#include <filesystem>

#include "platform/process.h"

namespace tamzo {

// `cmd /C start "" /wait` followed by `msiexec /i FILE /qn` when the file name ends ".msi"
// (ASCII case ignored), else by `FILE /S`; without a window, and with the standard streams
// left to the parent's own.
platform::Command catalogue_installer_command(const std::filesystem::path& file);

}  // namespace tamzo
