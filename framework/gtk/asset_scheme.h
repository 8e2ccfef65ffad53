// Serves the application's embedded assets on the framework's own URI scheme.
#pragma once

#include <webkit2/webkit2.h>

#include "framework/context.h"

namespace fw::gtk {

// `provider` must outlive the web context.
void register_asset_scheme(WebKitWebContext* context, const AssetProvider* provider);

}  // namespace fw::gtk
