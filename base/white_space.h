// Characters of the Unicode White_Space property in UTF-8 text.
#pragma once

#include <cstdint>
#include <string_view>

namespace base {

// True for a code point of the White_Space property; false for a negative one (an ill-formed
// sequence as utf8_char_at reads it).
bool is_white_space(std::int32_t code_point);

// `text` without leading (and, for trim_white_space, trailing) White_Space characters.
// Ill-formed UTF-8 is not white space and stays.
std::string_view trim_leading_white_space(std::string_view text);
std::string_view trim_white_space(std::string_view text);

}  // namespace base
