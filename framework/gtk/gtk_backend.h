// The GTK 3 + WebKitGTK backend, chosen by the program's start-up.
#pragma once

#include <memory>

#include "framework/backend.h"

namespace fw {

std::unique_ptr<Backend> make_gtk_backend();

}  // namespace fw
