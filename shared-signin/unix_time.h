// The system clock in Unix milliseconds.
#pragma once

#include <time.h>

#include <cstdint>

namespace tamzo::signin {

// Milliseconds since 1970-01-01T00:00:00Z of a CLOCK_REALTIME reading; 0 before 1970.
std::int64_t unix_ms_from(const timespec& time);

// The current system time in milliseconds since 1970-01-01T00:00:00Z (0 before 1970).
std::int64_t now_unix_ms();

}  // namespace tamzo::signin
