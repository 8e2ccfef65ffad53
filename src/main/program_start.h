// The program's start (see start_module.h): builds the context, answers the sign-in state switch,
// and otherwise loads the window module and hands the context to it.
#pragma once

namespace tamzo {

// The process ends inside: after a switch, in the window module, or by an abort.
[[noreturn]] void start_program(int argc, char** argv);

}  // namespace tamzo
