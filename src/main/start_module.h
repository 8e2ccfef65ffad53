// The start of the program lives in a private module beside the executable, which loads it
// and calls its entry. The libraries that the start links (the vault, GLib) then stay out of
// the loader's global scope, which is searched first for every symbol of each library loaded
// later (the window module's, the graphics driver's). This header is the module's one entry.
#pragma once

namespace tamzo {

// The module's file name, looked up in the folder of the running executable.
inline constexpr char kStartModuleFile[] = "tamzo-fenwardesk-start.so";
inline constexpr char kStartModuleEntry[] = "tamzo_start_main";

}  // namespace tamzo

// Runs the program (see program_start.h); the process ends inside it.
extern "C" [[noreturn]] void tamzo_start_main(int argc, char** argv);
