#include "shared-signin/unicode_text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstddef>
#include <cstdint>

#include "url/utf8.h"

namespace tamzo::signin {
namespace {

// The character at `position` (negative for an ill-formed sequence); moves past it.
UChar32 next_character(std::string_view text, std::size_t& position) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  auto offset = static_cast<std::int32_t>(position);
  UChar32 character = 0;
  U8_NEXT(bytes, offset, length, character);
  position = static_cast<std::size_t>(offset);
  return character;
}

bool is_space(UChar32 character) { return character >= 0 && u_isUWhiteSpace(character); }

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  // Leading: walk forward over white space.
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!is_space(next_character(text, next))) break;
    begin = next;
  }
  // Trailing: the end of the last character that is not white space.
  std::size_t end = begin;
  std::size_t position = begin;
  while (position < text.size()) {
    const UChar32 character = next_character(text, position);
    if (!is_space(character)) end = position;
  }
  return text.substr(begin, end - begin);
}

bool is_utf8(std::string_view text) { return url::detail::is_valid_utf8(text); }

}  // namespace tamzo::signin
