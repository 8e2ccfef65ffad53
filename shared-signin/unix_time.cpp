#include "shared-signin/unix_time.h"

namespace tamzo::signin {

std::int64_t unix_ms_from(const timespec& time) {
  if (time.tv_sec < 0) return 0;
  return static_cast<std::int64_t>(time.tv_sec) * 1000 +
         static_cast<std::int64_t>(time.tv_nsec) / 1000000;
}

std::int64_t now_unix_ms() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return unix_ms_from(now);
}

}  // namespace tamzo::signin
