#include "src/update/update_progress.h"

#include <cmath>
#include <limits>

#include "framework/runtime/panic.h"

namespace tamzo {

std::int32_t update_percent(std::uint64_t received, std::uint64_t total) {
  if (total == 0) return -1;
  double value = std::round(static_cast<double>(received) / static_cast<double>(total) * 100.0);
  if (value > 100.0) value = 100.0;
  if (std::isnan(value)) return 0;
  if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(value);
}

UpdateProgress update_progress(std::uint64_t received, std::uint64_t total) {
  return UpdateProgress{received, total, update_percent(received, total)};
}

std::string update_progress_text(const UpdateProgress& progress) {
  return "{\"received\":" + std::to_string(progress.received) +
         ",\"total\":" + std::to_string(progress.total) +
         ",\"percent\":" + std::to_string(progress.percent) + "}";
}

base::Status emit_update_progress(const fw::App& app, const UpdateProgress& progress) {
  try {
    app.emit_json_text(kUpdateProgressEvent, update_progress_text(progress));
  } catch (...) {
    return base::Error{fw::current_exception_text()};
  }
  return base::ok_status();
}

}  // namespace tamzo
