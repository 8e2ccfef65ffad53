#include "src/main/start_module.h"

#include "src/main/program_start.h"

extern "C" __attribute__((visibility("default"))) void tamzo_start_main(int argc, char** argv) {
  tamzo::start_program(argc, argv);
}
