// Owning handles for GObject references, as the backend names them.
#pragma once

#include "platform/gobject_ptr.h"

namespace fw::gtk {

using platform::GErrorPtr;
using platform::GObjectPtr;

}  // namespace fw::gtk
