/*
 * Trims by decoding forward with utf8_char_at. The results are views into the caller's text, so
 * they are valid only as long as its bytes are.
 */
#include "base/white_space.h"

#include <unicode/uchar.h>

#include <cstddef>

#include "base/utf8.h"

namespace base {

bool is_white_space(std::int32_t code_point) {
  return code_point >= 0 && u_isUWhiteSpace(code_point);
}

std::string_view trim_leading_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Utf8Char next = utf8_char_at(text, begin);
    if (!is_white_space(next.code_point)) break;
    begin += next.length;
  }
  return text.substr(begin);
}

std::string_view trim_white_space(std::string_view text) {
  text = trim_leading_white_space(text);
  // The end of the last character that is not white space.
  std::size_t end = 0;
  std::size_t position = 0;
  while (position < text.size()) {
    const Utf8Char next = utf8_char_at(text, position);
    position += next.length;
    // Inner spaces survive because a later character moves `end` past them: "a b " gives 1, 1, 3,
    // 3, hence "a b".
    if (!is_white_space(next.code_point)) end = position;
  }
  return text.substr(0, end);
}

}  // namespace base
