#include "src/main/program_start.h"

int main(int argc, char** argv) { tamzo::start_program(argc, argv); }
