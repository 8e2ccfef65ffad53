// The application id under which the desktop groups this program's windows.
#pragma once

#include <string_view>

namespace platform {

// Sets the GLib program name, which GTK uses for the windows' class and application id.
// Text after an embedded NUL is dropped.
void set_application_id(std::string_view id);

}  // namespace platform
