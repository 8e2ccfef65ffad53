#include "src/main/program_start.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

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

// The window module in the folder of the running executable.
std::string window_module_path() {
  std::string path(4096, '\0');
  const ssize_t size = ::readlink("/proc/self/exe", path.data(), path.size());
  if (size <= 0 || static_cast<std::size_t>(size) >= path.size()) {
    fail_to_load("cannot find the running executable");
  }
  path.resize(static_cast<std::size_t>(size));
  path.erase(path.rfind('/') + 1);
  return path + kWindowModuleFile;
}

[[noreturn]] void run_window_module(ApplicationContext context, int argc, char** argv) {
  const std::string path = window_module_path();
  // The module stays loaded for the rest of the process.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) fail_to_load(std::string("cannot load the window module: ") + ::dlerror());
  void* entry = ::dlsym(module, kWindowModuleEntry);
  if (entry == nullptr) fail_to_load(std::string("no entry in the window module: ") + path);
  reinterpret_cast<decltype(&tamzo_window_main)>(entry)(&context, argc, argv);
  std::abort();  // the entry does not return
}

}  // namespace

void start_program(int argc, char** argv) {
  ApplicationContext context = build_context_or_exit(generate_context);

  platform::set_application_id(context.config.identifier);

  if (const std::optional<int> code = run_state_switch(argc, argv)) exit_after_switch(*code);
  run_window_module(std::move(context), argc, argv);
}

}  // namespace tamzo
