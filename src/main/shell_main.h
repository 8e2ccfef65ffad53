// The window part of the start-up, given the built context: sets the engine's defaults,
// decides the start address and title, and hands everything to the framework's event loop.
#pragma once

#include "context/application_context.h"

namespace tamzo {

[[noreturn]] void shell_main(ApplicationContext context, int argc, char** argv);

}  // namespace tamzo
