// UTF-8 well-formedness check for parser input.
#pragma once

#include <string_view>

namespace url::detail {

// True when `text` is well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF, no truncated sequences.
bool is_valid_utf8(std::string_view text);

}  // namespace url::detail
