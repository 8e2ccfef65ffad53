// Text helpers for what the remote-desktop engine prints and for its paths.
#pragma once

#include <string>
#include <string_view>

namespace tamzo::remote {

// `bytes` as well-formed UTF-8: each ill-formed sequence (maximal subpart) becomes U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// True when `bytes` is well-formed UTF-8.
bool is_utf8(std::string_view bytes);

// `text` without leading (and, for trim_white_space, trailing) characters of the Unicode
// White_Space property. Ill-formed UTF-8 is not white space and stays.
std::string_view trim_leading_white_space(std::string_view text);
std::string_view trim_white_space(std::string_view text);

}  // namespace tamzo::remote
