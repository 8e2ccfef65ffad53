#include "src/main/window_module.h"

#include <unistd.h>

#include <cstdio>
#include <optional>
#include <utility>

#include "framework/gtk/gtk_backend.h"
#include "src/main/shell_main.h"
#include "src/main/switch_exit.h"
#include "src/signin/signin_switches.h"

extern "C" __attribute__((visibility("default"))) void tamzo_window_main(
    tamzo::ApplicationContext* context, int argc, char** argv) {
  // The sign-out switch needs the network code, which lives here.
  if (const std::optional<int> code = tamzo::run_signin_switches(argc, argv)) {
    tamzo::exit_after_switch(*code);
  }
  const fw::App app = tamzo::build_shell(std::move(*context), argc, argv, fw::make_gtk_backend());
  const int code = app.run();
  std::fflush(stdout);
  std::fflush(stderr);
  // Worker and watcher threads may still run: leave without static destructors.
  ::_exit(code);
}
