// How deeply a JSON text nests, found without parsing it: readers refuse deep texts
// before a parser or a recursive copy meets them.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// True when arrays and objects in `text` nest deeper than `limit`; brackets inside strings
// do not count.
bool json_nests_deeper_than(std::string_view text, std::size_t limit);

}  // namespace platform
