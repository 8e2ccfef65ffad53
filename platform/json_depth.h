// How deeply a JSON text nests, found without parsing it, and the reading of JSON text that
// helper programs print: readers refuse deep texts before a parser or a recursive copy
// meets them.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

namespace platform {

// True when arrays and objects in `text` nest deeper than `limit`; brackets inside strings
// do not count.
bool json_nests_deeper_than(std::string_view text, std::size_t limit);

// The value of the whole JSON `text`; a discarded value when it is not JSON, holds a NUL
// (which the parser would take for the end of its input) or nests deeper than `limit`.
nlohmann::json parse_json_text(std::string_view text, std::size_t limit);

}  // namespace platform
