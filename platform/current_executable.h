// The file of the running program.
#pragma once

#include <string>

#include "base/result.h"

namespace platform {

// The absolute path of the running program (the target of /proc/self/exe), or the
// system's error text when it cannot be read.
base::Result<std::string> current_executable();

}  // namespace platform
