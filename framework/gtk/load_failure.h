// The failure class of an engine's failed load.
#pragma once

#include <glib.h>

#include "framework/backend.h"

namespace fw::gtk {

LoadFailure load_failure_of(const GError* error);

}  // namespace fw::gtk
