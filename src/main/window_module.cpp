#include "src/main/window_module.h"

#include <optional>
#include <utility>

#include "src/main/shell_main.h"
#include "src/main/switch_exit.h"
#include "src/signin/signin_switches.h"

extern "C" __attribute__((visibility("default"))) int tamzo_window_main(
    tamzo::ApplicationContext* context, int argc, char** argv) {
  // The sign-out switch needs the network code, which lives here.
  if (const std::optional<int> code = tamzo::run_signin_switches(argc, argv)) {
    tamzo::exit_after_switch(*code);
  }
  tamzo::shell_main(std::move(*context), argc, argv);
}
