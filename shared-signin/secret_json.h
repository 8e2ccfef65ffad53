// A JSON value whose strings are wiped when released: replies and records hold tokens.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "base/secret_string.h"

namespace tamzo::signin {

using SecretJson = nlohmann::basic_json<std::map, std::vector, base::WipedString, bool,
                                        std::int64_t, std::uint64_t, double, base::WipingAllocator>;

}  // namespace tamzo::signin
