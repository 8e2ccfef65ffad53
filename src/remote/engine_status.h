// The status object of `tamzo_rd_info`, read from what the engine prints.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace tamzo::remote {

// The object of the first line of `output` that starts with '{' after white space (lines
// split at line feeds, one trailing carriage return dropped), or an empty object when there
// is no such line or it is not JSON. `installed` is set to true, and `id` to null unless
// `service` is the JSON value true.
nlohmann::json engine_status(std::string_view output);

// What `tamzo_rd_info` answers when no engine is found.
nlohmann::json engine_missing_status();

}  // namespace tamzo::remote
