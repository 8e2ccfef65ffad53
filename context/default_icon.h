// The 16x16 default window icon.
#pragma once

#include "framework/context.h"

namespace tamzo {

fw::Icon default_window_icon();

}  // namespace tamzo
