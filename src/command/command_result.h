// What every command answers: a JSON value, or an error text.
#pragma once

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace tamzo {

using CommandResult = base::Result<nlohmann::json>;

inline CommandResult null_result() { return nlohmann::json(nullptr); }

}  // namespace tamzo
