#include "src/main/program_start.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/application_context.h"
#include "platform/app_id.h"
#include "src/main/context_thread.h"
#include "src/main/switch_exit.h"
#include "src/main/window_module.h"
#include "src/signin/signin_switches.h"

namespace tamzo {
namespace {

[[noreturn]] void fail_to_load(const std::string& what) {
  std::fprintf(stderr, "error while running tamzo desktop shell: %s\n", what.c_str());
  std::abort();
}

// The window module, loaded, or why it is not.
struct LoadedModule {
  decltype(&tamzo_window_main) entry = nullptr;
  std::string failure;
};

// Loads the window module from the folder of the running executable. The module stays
// loaded for the rest of the process.
LoadedModule load_window_module() {
  std::string path(4096, '\0');
  const ssize_t size = ::readlink("/proc/self/exe", path.data(), path.size());
  if (size <= 0 || static_cast<std::size_t>(size) >= path.size()) {
    return {nullptr, "cannot find the running executable"};
  }
  path.resize(static_cast<std::size_t>(size));
  path.erase(path.rfind('/') + 1);
  path += kWindowModuleFile;
  // Lazy, as the loader binds a program's own libraries: binding every function of the
  // libraries that allow later binding up front would lengthen the start by about 5 ms.
  void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) {
    return {nullptr, std::string("cannot load the window module: ") + ::dlerror()};
  }
  void* entry = ::dlsym(handle, kWindowModuleEntry);
  if (entry == nullptr) return {nullptr, "no entry in the window module: " + path};
  return {reinterpret_cast<decltype(&tamzo_window_main)>(entry), {}};
}

[[noreturn]] void run_window_module(const LoadedModule& module, ApplicationContext context,
                                    int argc, char** argv) {
  if (module.entry == nullptr) fail_to_load(module.failure);
  module.entry(&context, argc, argv);
  std::abort();  // the entry does not return
}

}  // namespace

void start_program(int argc, char** argv) {
  // Loading the module (the toolkit and the web engine) is most of the start's work: it runs
  // while the context thread builds, unless the state switch will end the program. Its
  // failure is told only where the module is needed, after the context and the switch.
  const std::vector<std::string_view> arguments(argv, argv + std::max(argc, 0));
  const bool state_switch = find_signin_switch(arguments) == SigninSwitch::kState;
  LoadedModule module;
  ApplicationContext context = build_context_or_exit(generate_context, [&] {
    if (!state_switch) module = load_window_module();
  });

  platform::set_application_id(context.config.identifier);

  if (const std::optional<int> code = run_state_switch(argc, argv)) exit_after_switch(*code);
  run_window_module(module, std::move(context), argc, argv);
}

}  // namespace tamzo
