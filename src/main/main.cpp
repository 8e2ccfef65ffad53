#include "src/main/shell_main.h"

int main(int argc, char** argv) { tamzo::shell_main(argc, argv); }
