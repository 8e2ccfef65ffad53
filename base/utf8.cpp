/*
 * Decodes UTF-8 one sequence at a time through ICU. The check and the mending both advance by the
 * length utf8_char_at reports, so they agree on where an ill-formed sequence ends.
 */
#include "base/utf8.h"

#include <unicode/utf8.h>

#include <algorithm>

namespace base {

Utf8Char utf8_char_at(std::string_view text, std::size_t position) {
  // A UTF-8 sequence is at most four bytes long, so a four-byte window keeps ICU's 32-bit
  // lengths valid for texts of any size.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data() + position);
  // `position` must lie below the size: past it the unsigned subtraction would wrap, and U8_NEXT
  // reads its first byte without a bounds check.
  const auto window = static_cast<std::int32_t>(std::min<std::size_t>(text.size() - position, 4));
  std::int32_t offset = 0;
  UChar32 code_point = 0;
  U8_NEXT(bytes, offset, window, code_point);
  return {code_point, static_cast<std::size_t>(offset)};
}

bool is_utf8(std::string_view bytes) {
  std::size_t position = 0;
  while (position < bytes.size()) {
    const Utf8Char next = utf8_char_at(bytes, position);
    if (next.code_point < 0) return false;
    position += next.length;
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t position = 0;
  while (position < bytes.size()) {
    if (static_cast<unsigned char>(bytes[position]) < 0x80) {
      out += bytes[position++];
      continue;
    }
    const Utf8Char next = utf8_char_at(bytes, position);
    if (next.code_point < 0) {
      // U+FFFD takes three bytes, so the output can outgrow the reservation: "a\xff" is 2 bytes in
      // and 4 out.
      out += "\xef\xbf\xbd";
    } else {
      out.append(bytes.substr(position, next.length));
    }
    position += next.length;
  }
  return out;
}

}  // namespace base
