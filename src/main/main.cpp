#include <unistd.h>

#include <cstdio>

#include "framework/gtk/gtk_backend.h"
#include "src/main/shell_main.h"

int main(int argc, char** argv) {
  const fw::App app = tamzo::build_shell(argc, argv, fw::make_gtk_backend());
  const int code = app.run();
  std::fflush(stdout);
  std::fflush(stderr);
  // Worker and watcher threads may still run: leave without static destructors.
  ::_exit(code);
}
