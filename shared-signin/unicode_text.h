// Small Unicode helpers of the sign-in library's text rules.
#pragma once

#include <string_view>

namespace tamzo::signin {

// `text` without its leading and trailing characters of the Unicode White_Space property.
// Ill-formed UTF-8 is not white space and stays.
std::string_view trim_white_space(std::string_view text);

// True when `text` is well-formed UTF-8.
bool is_utf8(std::string_view text);

}  // namespace tamzo::signin
