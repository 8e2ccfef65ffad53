#include "src/main/program_start.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "context/application_context.h"
#include "platform/app_id.h"
#include "src/main/context_thread.h"
#include "src/main/private_module.h"
#include "src/main/switch_exit.h"
#include "src/main/window_module.h"
#include "src/signin/signin_switches.h"

namespace tamzo {
namespace {

[[noreturn]] void run_window_module(const ModuleEntry& module, ApplicationContext context, int argc,
                                    char** argv) {
  if (module.entry == nullptr) fail_to_load(module.failure);
  reinterpret_cast<decltype(&tamzo_window_main)>(module.entry)(&context, argc, argv);
  std::abort();  // the entry does not return
}

}  // namespace

void start_program(int argc, char** argv) {
  // Loading the module (the toolkit and the web engine) is most of the start's work: it runs
  // while the context thread builds, unless the state switch will end the program. Its
  // failure is told only where the module is needed, after the context and the switch.
  const std::vector<std::string_view> arguments(argv, argv + std::max(argc, 0));
  const bool state_switch = find_signin_switch(arguments) == SigninSwitch::kState;
  ModuleEntry module;
  ApplicationContext context = build_context_or_exit(generate_context, [&] {
    if (!state_switch) {
      module = load_private_module(kWindowModuleFile, kWindowModuleEntry, "window module");
    }
  });

  platform::set_application_id(context.config.identifier);

  if (const std::optional<int> code = run_state_switch(argc, argv)) exit_after_switch(*code);
  run_window_module(module, std::move(context), argc, argv);
}

}  // namespace tamzo
