// Punycode (RFC 3492) encoding of one domain label.
#pragma once

#include <string>
#include <string_view>

namespace url::detail {

// The Punycode form of `label` (Unicode scalar values), without the "xn--" prefix. Takes
// O(n log n) time in the label's length, whatever its characters.
std::string punycode_encode(std::u32string_view label);

}  // namespace url::detail
