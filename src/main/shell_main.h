// The program's entry: builds the context, decides the start address and title,
// and builds the framework's app on `backend`, ready to run.
#pragma once

#include <memory>

#include "framework/app.h"

namespace tamzo {

fw::App build_shell(int argc, char** argv, std::unique_ptr<fw::Backend> backend);

}  // namespace tamzo
