// The program's entry: builds the context, decides the start address and title,
// and hands everything to the framework's event loop.
#pragma once

namespace tamzo {

[[noreturn]] void shell_main(int argc, char** argv);

}  // namespace tamzo
