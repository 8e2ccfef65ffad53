// The window part of the start-up, given the built context: sets the engine's defaults,
// decides the start address and title, and builds the framework's app on `backend`, ready
// to run.
#pragma once

#include <memory>

#include "context/application_context.h"
#include "framework/app.h"

namespace tamzo {

fw::App build_shell(ApplicationContext context, int argc, char** argv,
                    std::unique_ptr<fw::Backend> backend);

}  // namespace tamzo
