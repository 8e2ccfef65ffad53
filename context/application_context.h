// The compiled-in application context of the shell.
#pragma once

#include "framework/context.h"

namespace tamzo {

using ApplicationContext = fw::Context;

// Builds the context. Throws only when the build itself is broken (a value that
// cannot be parsed); start-up treats that as fatal.
ApplicationContext generate_context();

}  // namespace tamzo
