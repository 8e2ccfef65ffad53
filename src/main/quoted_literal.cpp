#include "src/main/quoted_literal.h"

#include <unicode/uchar.h>

#include <cstdint>

#include "base/utf8.h"

namespace tamzo {
namespace {

bool needs_code_point_escape(UChar32 c) {
  // Tested before the category, because combining marks are not in the list below: U+0301 would
  // otherwise stand bare and join the character before it.
  if (u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND)) return true;
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return true;
    case U_SPACE_SEPARATOR:
      return c != U' ';
    default:
      return false;
  }
}

void append_code_point_escape(std::string& out, UChar32 c) {
  constexpr char kHex[] = "0123456789abcdef";
  char digits[8];
  int count = 0;
  auto value = static_cast<std::uint32_t>(c);
  do {
    digits[count++] = kHex[value & 0xf];
    value >>= 4;
  } while (value != 0);
  out += "\\u{";
  while (count > 0) out += digits[--count];
  out += '}';
}

bool ascii_digit_at(std::string_view text, std::size_t index) {
  return index < text.size() && text[index] >= '0' && text[index] <= '9';
}

}  // namespace

std::string quoted_literal(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 2);
  out += '"';
  std::size_t position = 0;
  while (position < utf8.size()) {
    const base::Utf8Char read = base::utf8_char_at(utf8, position);
    const UChar32 c = read.code_point;
    const std::size_t next = position + read.length;
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case 0:
        if (ascii_digit_at(utf8, next)) {
          out += "\\u{0}";
        } else {
          out += "\\0";
        }
        break;
      default:
        // A negative code point marks invalid UTF-8, so it is replaced before the ICU lookups.
        if (c < 0) {
          append_code_point_escape(out, 0xfffd);
        } else if (needs_code_point_escape(c)) {
          append_code_point_escape(out, c);
        } else {
          out.append(utf8.substr(position, read.length));
        }
    }
    position = next;
  }
  out += '"';
  return out;
}

}  // namespace tamzo
