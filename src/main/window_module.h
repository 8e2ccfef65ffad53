// Everything but the start of the program and the sign-in state query lives in a private
// shared module beside the executable, loaded only when a window or the sign-out is needed:
// the state query then runs without the loader resolving the toolkit, the web engine and the
// network libraries. This header is the module's one entry.
#pragma once

#include "context/application_context.h"

namespace tamzo {

// The module's file name, looked up in the folder of the running executable.
inline constexpr char kWindowModuleFile[] = "tamzo-fenwardesk-window.so";
inline constexpr char kWindowModuleEntry[] = "tamzo_window_main";

}  // namespace tamzo

// Takes over `context`, answers the sign-out switch, or builds and runs the app (see
// shell_main.h); the process ends inside it.
extern "C" [[noreturn]] void tamzo_window_main(tamzo::ApplicationContext* context, int argc,
                                               char** argv);
