// The web engine's context, with the website data and cookies of the application kept on
// disk in its own folders.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "base/result.h"
#include "framework/gtk/gobject_ptr.h"

namespace fw::gtk {

// Website data under $XDG_DATA_HOME/<identifier>, caches under $XDG_CACHE_HOME/<identifier>
// and cookies in "cookies.sqlite" of the data folder. Missing folders are made 0700; when
// that fails the engine keeps its data in memory and the error says why.
struct WebContext {
  GObjectPtr<WebKitWebContext> context;
  base::Status folders = base::ok_status();
};
WebContext make_web_context(std::string_view identifier);

}  // namespace fw::gtk
