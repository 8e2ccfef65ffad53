#include "src/main/window_module.h"

#include <utility>

#include "src/main/shell_main.h"

extern "C" __attribute__((visibility("default"))) int tamzo_window_main(
    tamzo::ApplicationContext* context, int argc, char** argv) {
  tamzo::shell_main(std::move(*context), argc, argv);
}
