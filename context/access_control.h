// The shell's access-control tables: permissions and the capability table.
#pragma once

#include "framework/acl.h"

namespace tamzo {

fw::AccessControl make_access_control();

}  // namespace tamzo
