// Bytes from the system's random source.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// `count` random bytes as lower-case hex. Blocks only until the system's pool is ready.
std::string random_hex(std::size_t count);

}  // namespace platform
