// The page scripts that the shell injects, embedded at build time.
#pragma once

#include <string_view>

namespace tamzo::scripts {

// Injected into the main window after the boot globals.
std::string_view page_script();

}  // namespace tamzo::scripts
