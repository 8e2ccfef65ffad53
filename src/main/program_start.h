// The executable's entry: builds the context, answers the sign-in state switch, and
// otherwise loads the window module and hands the context to it.
#pragma once

namespace tamzo {

// The process's exit code, when it does not end inside the window part.
int start_program(int argc, char** argv);

}  // namespace tamzo
