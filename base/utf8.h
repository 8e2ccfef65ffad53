// UTF-8 text: reading it character by character, checking it, and mending it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

struct Utf8Char {
  std::int32_t code_point;  // negative for an ill-formed sequence (its maximal subpart)
  std::size_t length;       // bytes taken, at least 1
};

// The character that starts at `position` (< text.size()) of `text`.
Utf8Char utf8_char_at(std::string_view text, std::size_t position);

// True when `bytes` is well-formed UTF-8: no overlong forms, no surrogates, nothing above
// U+10FFFF, no truncated sequences.
bool is_utf8(std::string_view bytes);

// `bytes` as well-formed UTF-8: each ill-formed sequence (maximal subpart) becomes U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace base
