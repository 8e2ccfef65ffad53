// "Domain to ASCII" of the WHATWG URL Standard (UTS #46 through ICU).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace url::detail {

// Maps a UTF-8 domain to its ASCII form with beStrict = false: no hyphen or DNS
// length checks, CheckBidi and CheckJoiners on, non-transitional processing.
// No limit on a label's length. A label whose processed form begins with "xn--" (one
// decoded from Punycode) fails. nullopt on failure, including an empty result.
std::optional<std::string> domain_to_ascii(std::string_view domain);

}  // namespace url::detail
