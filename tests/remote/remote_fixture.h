// Test helpers of the remote-desktop tests: environment variables set for a test's
// lifetime, stand-in engines and a stand-in PowerShell that records its arguments.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/support/scratch_dir.h"

namespace tamzo_test {

// The panel address of a remote-desktop build.
inline constexpr std::string_view kRemotePanel =
    "https://app.tamzo.example/app/remote-desktop?standalone=1&sv=1.0.0.11";

using tamzo_test::ScopedEnv;

// Splits NUL-terminated fields.
inline std::vector<std::string> split_nul(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
    parts.push_back(text.substr(start, end - start));
  }
  return parts;
}

// A scratch folder with "bin/powershell" first on PATH. The stand-in writes its arguments,
// each ended by NUL, to "powershell.args" and exits with `powershell_exit`.
class RemoteScratch {
 public:
  explicit RemoteScratch(int powershell_exit = 0) {
    dir.write_program("bin/powershell", "printf '%s\\0' \"$@\" >'" +
                                            (dir.path() / "powershell.args").string() + "'\nexit " +
                                            std::to_string(powershell_exit));
  }

  // A stand-in engine: a /bin/sh script at `relative` inside the scratch folder.
  std::filesystem::path engine(const std::string& relative, std::string_view body) const {
    return dir.write_program(relative, body);
  }

  // The arguments of the last PowerShell run, or none when it did not run.
  std::optional<std::vector<std::string>> powershell_arguments() const {
    const auto file = dir.path() / "powershell.args";
    if (!std::filesystem::exists(file)) return std::nullopt;
    return split_nul(read_file(file));
  }

  void forget_powershell_run() const { std::filesystem::remove(dir.path() / "powershell.args"); }

  ScratchDir dir;
  ScopedEnv on_path = path_first(dir.path() / "bin");
};

}  // namespace tamzo_test
