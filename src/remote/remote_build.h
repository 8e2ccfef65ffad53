// Whether this build is the remote-desktop shell.
#pragma once

#include <string>
#include <string_view>

namespace tamzo::remote {

// True when `panel_address` contains "app/remote-desktop" (case-sensitive).
bool is_remote_desktop_build(std::string_view panel_address);

// The built-in panel address, composed from the build settings exactly as start-up composes
// it (start-up's library links this one, so it is not called from here).
std::string built_in_panel_address();

}  // namespace tamzo::remote
