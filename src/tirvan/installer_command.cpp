#include "src/tirvan/installer_command.h"

#include <string>

namespace tamzo {
namespace {

// The suffix test reads the path's bytes. Reading them as text first, with invalid UTF-8
// replaced, would give the same answer: ASCII bytes are never part of a replaced sequence.
bool ends_with_msi(const std::string& path) {
  std::string tail = path.size() >= 4 ? path.substr(path.size() - 4) : path;
  for (char& c : tail) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return tail == ".msi";
}

}  // namespace

platform::Command catalogue_installer_command(const std::filesystem::path& file) {
  const std::string path = file.string();
  platform::Command command;
  command.argv = {"cmd", "/C", "start", "", "/wait"};
  if (ends_with_msi(path)) {
    command.argv.insert(command.argv.end(), {"msiexec", "/i", path, "/qn"});
  } else {
    command.argv.insert(command.argv.end(), {path, "/S"});
  }
  command.no_window = true;
  command.stdin_mode = platform::Stdio::kInherit;
  command.stdout_mode = platform::Stdio::kInherit;
  command.stderr_mode = platform::Stdio::kInherit;
  return command;
}

}  // namespace tamzo
