// The window queries and toggles of the core plugins. GDK measures in logical pixels
// (application pixels); the answers are physical: logical times the scale factor.
#include <algorithm>
#include <cstring>

#include "framework/gtk/gtk_window.h"

namespace fw::gtk {
namespace {

// Scales the logical rectangles GDK reports by this monitor's own factor: at scale 2, a 1280x800
// monitor at x 1920 becomes 2560x1600 at x 3840. The work area is the geometry less what panels
// and docks reserve. The name stays unset when GDK knows no model.
MonitorFacts monitor_facts(GdkMonitor* monitor) {
  MonitorFacts out;
  const char* model = gdk_monitor_get_model(monitor);
  if (model) out.name = model;
  double scale = gdk_monitor_get_scale_factor(monitor);
  out.scale_factor = scale;
  GdkRectangle geometry{};
  gdk_monitor_get_geometry(monitor, &geometry);
  out.position = {geometry.x * scale, geometry.y * scale};
  out.size = {geometry.width * scale, geometry.height * scale};
  GdkRectangle work{};
  gdk_monitor_get_workarea(monitor, &work);
  out.work_area_position = {work.x * scale, work.y * scale};
  out.work_area_size = {work.width * scale, work.height * scale};
  return out;
}

// GDK may return null for a monitor, for instance when no primary one is configured; that becomes
// an empty optional here, since monitor_facts needs a real monitor.
std::optional<MonitorFacts> monitor_facts_or_none(GdkMonitor* monitor) {
  if (!monitor) return std::nullopt;
  return monitor_facts(monitor);
}

std::vector<MonitorFacts> all_monitors(GdkDisplay* display) {
  std::vector<MonitorFacts> out;
  int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    // A null entry is skipped, so the list can be shorter than the count.
    if (GdkMonitor* monitor = gdk_display_get_monitor(display, i)) {
      out.push_back(monitor_facts(monitor));
    }
  }
  return out;
}

// "Adwaita-dark" as a theme name, or "Adwaita:dark" as GTK_THEME writes a variant.
bool names_dark_theme(const char* name) {
  constexpr std::size_t kSuffix = 5;  // "-dark"
  // A null name counts as length 0 and so as not dark. For "Adwaita-dark", length 12, the tail
  // starts at index 7 and reads "-dark"; a bare "dark" is too short to match.
  std::size_t length = name ? std::strlen(name) : 0;
  if (length < kSuffix) return false;
  const char* tail = name + length - kSuffix;
  return g_ascii_strcasecmp(tail, "-dark") == 0 || g_ascii_strcasecmp(tail, ":dark") == 0;
}

std::string theme_of(GtkWidget* widget) {
  // GTK_THEME overrides the settings' theme for this process.
  if (const char* forced = g_getenv("GTK_THEME"); forced && *forced) {
    // A non-empty GTK_THEME decides alone; the settings below are not read, not even the dark
    // preference.
    return names_dark_theme(forced) ? "dark" : "light";
  }
  GtkSettings* settings = gtk_widget_get_settings(widget);
  if (!settings) return "light";
  gboolean prefer_dark = FALSE;
  gchar* theme_name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
               &theme_name, nullptr);
  // Either sign is enough: the preference flag, or a theme name with a dark ending.
  bool dark = prefer_dark || names_dark_theme(theme_name);
  // g_object_get hands out a copy of the string, which the caller must free; g_free accepts null.
  g_free(theme_name);
  return dark ? "dark" : "light";
}

Position cursor_of(GdkDisplay* display, double scale) {
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  // Without a seat or pointer device the position is a default Position.
  if (!pointer) return {};
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  return {x * scale, y * scale};
}

}  // namespace

WindowFacts GtkWebviewWindow::facts() const {
  WindowFacts out;
  // Once the window is gone the caller gets default facts, not an error.
  if (!window_) return out;
  GtkWidget* widget = GTK_WIDGET(window_);
  GdkDisplay* display = gtk_widget_get_display(widget);
  GdkWindow* native = gtk_widget_get_window(widget);  // null until the window is realized
  double scale = gtk_widget_get_scale_factor(widget);
  out.scale_factor = scale;

  const char* title = gtk_window_get_title(window_);
  out.title = title ? title : "";

  int x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(window_, &x, &y);
  // The origin of the realized window replaces the position from GTK. x and y stay logical,
  // because the monitor lookup further down needs them unscaled.
  if (native) gdk_window_get_origin(native, &x, &y);
  gtk_window_get_size(window_, &width, &height);
  out.inner_position = {x * scale, y * scale};
  out.inner_size = {width * scale, height * scale};
  // The outer frame equals the inner one until a native window exists to give its real extents.
  out.outer_position = out.inner_position;
  out.outer_size = out.inner_size;
  if (native) {
    GdkRectangle frame{};
    gdk_window_get_frame_extents(native, &frame);
    out.outer_position = {frame.x * scale, frame.y * scale};
    out.outer_size = {frame.width * scale, frame.height * scale};
  }

  // Before realization the state is zero, so minimized, fullscreen and always_on_top all read
  // false.
  GdkWindowState state = native ? gdk_window_get_state(native) : GdkWindowState{};
  out.visible = gtk_widget_get_visible(widget);
  out.maximized = gtk_window_is_maximized(window_);
  out.minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  out.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  out.always_on_top = (state & GDK_WINDOW_STATE_ABOVE) != 0;
  out.focused = gtk_window_is_active(window_);
  out.decorated = gtk_window_get_decorated(window_);
  out.resizable = gtk_window_get_resizable(window_);
  out.closable = gtk_window_get_deletable(window_);
  out.minimizable = true;  // GTK 3 cannot take the minimize button away
  out.maximizable = out.resizable;
  out.enabled = gtk_widget_get_sensitive(widget);
  out.theme = theme_of(widget);

  GdkMonitor* current = native ? gdk_display_get_monitor_at_window(display, native)
                               : gdk_display_get_monitor_at_point(display, x, y);
  out.current_monitor = monitor_facts_or_none(current);
  out.primary_monitor = monitor_facts_or_none(gdk_display_get_primary_monitor(display));
  out.monitors = all_monitors(display);
  out.cursor_position = cursor_of(display, scale);

  if (webview_) {
    GtkAllocation allocation{};
    gtk_widget_get_allocation(GTK_WIDGET(webview_), &allocation);
    // GTK reports an allocation of -1, -1 before the first layout; clamping turns that into 0.
    out.webview_position = {std::max(0, allocation.x) * scale, std::max(0, allocation.y) * scale};
    out.webview_size = {std::max(0, allocation.width) * scale,
                        std::max(0, allocation.height) * scale};
  }
  return out;
}

std::optional<MonitorFacts> GtkWebviewWindow::monitor_at(Position point) const {
  if (!window_) return std::nullopt;
  for (MonitorFacts& monitor : all_monitors(gtk_widget_get_display(GTK_WIDGET(window_)))) {
    // Both sides are physical pixels, as monitor_facts has already scaled the rectangle. The right
    // and bottom edges are exclusive: with two 1920-wide monitors side by side at scale 1, x 1920
    // belongs to the second. Where monitors overlap, the first in GDK's order wins.
    if (point.x >= monitor.position.x && point.x < monitor.position.x + monitor.size.width &&
        point.y >= monitor.position.y && point.y < monitor.position.y + monitor.size.height) {
      // The list dies on return, so the entry is moved out instead of copied.
      return std::move(monitor);
    }
  }
  return std::nullopt;
}

base::Status GtkWebviewWindow::toggle_maximize() {
  if (!window_) return base::Error{"window not found"};
  // A window of fixed size is left as it is, and the call still reports success.
  if (!gtk_window_get_resizable(window_)) return base::ok_status();
  if (gtk_window_is_maximized(window_)) {
    gtk_window_unmaximize(window_);
  } else {
    gtk_window_maximize(window_);
  }
  return base::ok_status();
}

base::Status GtkWebviewWindow::toggle_devtools() {
  if (!webview_) return base::Error{"window not found"};
  WebKitSettings* settings = webkit_web_view_get_settings(webview_);
  // The inspector works only with developer extras switched on, so this is checked before it is
  // asked for.
  if (!settings || !webkit_settings_get_enable_developer_extras(settings)) {
    return base::Error{"developer tools are not enabled"};
  }
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(webview_);
  if (!inspector) return base::Error{"developer tools are not enabled"};
  // The inspector has a web view of its own only while it is open, so null here means closed.
  if (webkit_web_inspector_get_web_view(inspector)) {
    webkit_web_inspector_close(inspector);
  } else {
    webkit_web_inspector_show(inspector);
  }
  return base::ok_status();
}

}  // namespace fw::gtk
