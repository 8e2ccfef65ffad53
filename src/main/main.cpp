/*
 * Loads the start module and hands it the process arguments; a failed load ends the program with
 * its reason.
 */
#include "src/main/private_module.h"
#include "src/main/start_module.h"

int main(int argc, char** argv) {
  const tamzo::ModuleEntry start =
      tamzo::load_private_module(tamzo::kStartModuleFile, tamzo::kStartModuleEntry, "start module");
  if (start.entry == nullptr) tamzo::fail_to_load(start.failure);
  reinterpret_cast<decltype(&tamzo_start_main)>(start.entry)(argc, argv);
}
