// The window part of the program lives in a private shared module beside the executable,
// loaded only when a window is needed: the sign-in switches then run without the loader
// resolving the toolkit and the web engine. This header is the module's one entry.
#pragma once

#include "context/application_context.h"

namespace tamzo {

// The module's file name, looked up in the folder of the running executable.
inline constexpr char kWindowModuleFile[] = "tamzo-fenwardesk-window.so";
inline constexpr char kWindowModuleEntry[] = "tamzo_window_main";

}  // namespace tamzo

// Takes over `context` and runs the window part of the start-up (see shell_main.h); the
// process ends inside it or returns its exit code.
extern "C" int tamzo_window_main(tamzo::ApplicationContext* context, int argc, char** argv);
