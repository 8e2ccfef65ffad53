// The program's private modules, which lie in the folder of the running executable.
#pragma once

#include <string>
#include <string_view>

namespace tamzo {

// A module's entry, or why there is none.
struct ModuleEntry {
  void* entry = nullptr;
  std::string failure;
};

// Loads `file` from the folder of the running executable and finds `entry` in it; `what`
// names the module in the failure. Functions are bound lazily; the module stays loaded for
// the rest of the process.
ModuleEntry load_private_module(std::string_view file, const char* entry, std::string_view what);

// "error while running tamzo desktop shell: <what>" on standard error, then an abort.
[[noreturn]] void fail_to_load(const std::string& what);

}  // namespace tamzo
