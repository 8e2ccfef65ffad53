// The host parser of the WHATWG URL Standard.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace url::detail {

// Parses `input` (valid UTF-8, not percent-decoded) as a host and returns its
// serialisation: a domain, a dotted IPv4 address, "[...]" for IPv6 or, when
// `is_opaque`, an opaque host. nullopt on failure. An empty input is valid
// only as an opaque host.
std::optional<std::string> parse_host(std::string_view input, bool is_opaque);

}  // namespace url::detail
