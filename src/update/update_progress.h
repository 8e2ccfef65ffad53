// The "tamzo://update-progress" event that follows every appended update chunk.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "framework/app.h"

namespace tamzo {

inline constexpr const char* kUpdateProgressEvent = "tamzo://update-progress";

struct UpdateProgress {
  std::uint64_t received = 0;
  std::uint64_t total = 0;  // 0: unknown
  std::int32_t percent = -1;
};

// -1 when total is 0; else received / total * 100, rounded half away from zero, at most 100.
std::int32_t update_percent(std::uint64_t received, std::uint64_t total);

UpdateProgress update_progress(std::uint64_t received, std::uint64_t total);

// The payload: {"received":R,"total":T,"percent":P}, compact, in this key order.
std::string update_progress_text(const UpdateProgress& progress);

// Sends the event with the payload to every page that listens, from any thread.
base::Status emit_update_progress(const fw::App& app, const UpdateProgress& progress);

}  // namespace tamzo
