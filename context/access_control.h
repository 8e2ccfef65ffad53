// The shell's access-control tables: permissions and the capability table.
#pragma once

#include <span>
#include <string_view>

#include "framework/acl.h"

namespace tamzo {

// The application's own command names, in byte order.
std::span<const std::string_view> application_commands();

// Every window-label glob is compiled and every origin parsed here; a pattern that
// does not compile throws (a broken build).
fw::AccessControl make_access_control();

}  // namespace tamzo
