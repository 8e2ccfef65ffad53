// What every command answers: a JSON value, or an error text.
#pragma once

#include <nlohmann/json.hpp>

#include "platform/result.h"

namespace tamzo {

using CommandResult = platform::Result<nlohmann::json>;

inline CommandResult null_result() { return nlohmann::json(nullptr); }

}  // namespace tamzo
