// Running the remote-desktop engine and PowerShell.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/process.h"

namespace tamzo::remote {

// Runs `program` with the one `argument` (no window, standard input on the null device,
// standard error discarded) and waits for it. The answer is its standard output as lossy
// UTF-8, trimmed of white space; the exit code does not matter. A program that cannot be
// started or waited for answers the system's error text.
base::Result<std::string> run_capture_stdout(platform::ProcessStarter& processes,
                                             const std::filesystem::path& program,
                                             std::string_view argument);

// Runs `powershell -NoProfile -NonInteractive -Command <script>` (no window, standard
// handles inherited) and waits for it, whatever its exit code.
base::Status run_powershell(platform::ProcessStarter& processes, std::string script);

// The answer of every command that finds no engine.
std::string engine_not_installed_error();

}  // namespace tamzo::remote
