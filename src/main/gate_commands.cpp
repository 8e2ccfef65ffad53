/*
 * Each command first checks that the calling window holds the panel page and answers an error
 * otherwise; success is a JSON null, and a failed show passes its own failure on.
 */
#include "src/main/gate_commands.h"

#include "src/main/own_page.h"

namespace tamzo {

CommandResult tamzo_gate_open(const fw::Window& window) {
  if (!is_own_page(window)) return base::Error{"gate: not the application's own page"};
  base::Status shown = window.show();
  if (!shown) return shown.failure();
  return nlohmann::json(nullptr);
}

CommandResult tamzo_gate_show(const fw::Window& window) { return tamzo_gate_open(window); }

CommandResult tamzo_app_ready(const fw::Window& window) {
  if (!is_own_page(window)) return base::Error{"ready: not the application's own page"};
  return nlohmann::json(nullptr);
}

}  // namespace tamzo
