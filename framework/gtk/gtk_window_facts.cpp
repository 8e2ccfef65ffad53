// The window queries and toggles of the core plugins.
#include "framework/gtk/gtk_window.h"

namespace fw::gtk {

WindowFacts GtkWebviewWindow::facts() const { return {}; }

std::optional<MonitorFacts> GtkWebviewWindow::monitor_at(Position) const { return std::nullopt; }

platform::Status GtkWebviewWindow::toggle_maximize() {
  return platform::Error{"not yet available"};
}

platform::Status GtkWebviewWindow::toggle_devtools() {
  return platform::Error{"not yet available"};
}

}  // namespace fw::gtk
