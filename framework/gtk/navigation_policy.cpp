#include "framework/gtk/navigation_policy.h"

#include <gtk/gtk.h>

#include <array>
#include <string>

#include "framework/asset_scheme_name.h"
#include "framework/gtk/gobject_ptr.h"
#include "url/url.h"

namespace fw::gtk {
namespace {

// Starts the desktop's default handler of the address (through the desktop portal where
// the toolkit uses one). A missing handler or a failed start leaves nothing behind.
void hand_to_desktop(WebKitWebView* view, const std::string& address) {
  GObjectPtr<GdkAppLaunchContext> launch(
      gdk_display_get_app_launch_context(gtk_widget_get_display(GTK_WIDGET(view))));
  gdk_app_launch_context_set_timestamp(launch.get(), gtk_get_current_event_time());
  g_app_info_launch_default_for_uri_async(
      address.c_str(), G_APP_LAUNCH_CONTEXT(launch.get()), nullptr,
      [](GObject*, GAsyncResult* result, gpointer) {
        GError* raw = nullptr;
        g_app_info_launch_default_for_uri_finish(result, &raw);
        GErrorPtr error(raw);
      },
      nullptr);
}

}  // namespace

bool engine_shows_scheme(std::string_view scheme) {
  constexpr std::array<std::string_view, 5> kShown = {"http", "https", "about", "data", "blob"};
  for (std::string_view shown : kShown) {
    if (scheme == shown) return true;
  }
  return scheme == kAssetScheme;
}

gboolean decide_navigation(WebKitWebView* view, WebKitPolicyDecision* decision,
                           WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
  const gchar* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  const char* scheme = uri ? g_uri_peek_scheme(uri) : nullptr;  // lower case
  if (scheme && engine_shows_scheme(scheme)) return FALSE;

  // Only a well-formed address that the user asked for reaches the desktop.
  if (uri && webkit_navigation_action_is_user_gesture(action)) {
    if (auto address = url::parse(uri)) hand_to_desktop(view, address->href());
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace fw::gtk
