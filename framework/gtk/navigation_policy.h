// Which navigations the webviews load. Schemes the engine does not show never load; one
// that the user asked for with a click or a key goes to the desktop's default handler.
// The engine does not say which frame a navigation comes from, so a click in an inner
// frame counts as well.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace fw::gtk {

// http, https, the asset scheme, about, data and blob (`scheme` in lower case).
bool engine_shows_scheme(std::string_view scheme);

// The "decide-policy" handler of every webview.
gboolean decide_navigation(WebKitWebView* view, WebKitPolicyDecision* decision,
                           WebKitPolicyDecisionType type, gpointer unused);

}  // namespace fw::gtk
