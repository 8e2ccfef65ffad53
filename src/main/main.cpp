#include "src/main/program_start.h"

int main(int argc, char** argv) { return tamzo::start_program(argc, argv); }
