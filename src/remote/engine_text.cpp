#include "src/remote/engine_text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace tamzo::remote {
namespace {

struct Decoded {
  UChar32 character;   // negative for an ill-formed sequence
  std::size_t length;  // bytes taken, at least 1
};

// Decodes the character at `position`. A UTF-8 sequence is at most four bytes long, so a
// four-byte window keeps ICU's 32-bit lengths valid for texts of any size.
Decoded decode_at(std::string_view text, std::size_t position) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data() + position);
  const auto window = static_cast<std::int32_t>(std::min<std::size_t>(text.size() - position, 4));
  std::int32_t offset = 0;
  UChar32 character = 0;
  U8_NEXT(bytes, offset, window, character);
  return {character, static_cast<std::size_t>(offset)};
}

bool is_space(UChar32 character) { return character >= 0 && u_isUWhiteSpace(character); }

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t position = 0;
  while (position < bytes.size()) {
    if (static_cast<unsigned char>(bytes[position]) < 0x80) {
      out += bytes[position++];
      continue;
    }
    const Decoded decoded = decode_at(bytes, position);
    if (decoded.character < 0) {
      out += "\xef\xbf\xbd";
    } else {
      out.append(bytes.substr(position, decoded.length));
    }
    position += decoded.length;
  }
  return out;
}

bool is_utf8(std::string_view bytes) {
  std::size_t position = 0;
  while (position < bytes.size()) {
    const Decoded decoded = decode_at(bytes, position);
    if (decoded.character < 0) return false;
    position += decoded.length;
  }
  return true;
}

std::string_view trim_leading_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Decoded decoded = decode_at(text, begin);
    if (!is_space(decoded.character)) break;
    begin += decoded.length;
  }
  return text.substr(begin);
}

std::string_view trim_white_space(std::string_view text) {
  text = trim_leading_white_space(text);
  // The end of the last character that is not white space.
  std::size_t end = 0;
  std::size_t position = 0;
  while (position < text.size()) {
    const Decoded decoded = decode_at(text, position);
    position += decoded.length;
    if (!is_space(decoded.character)) end = position;
  }
  return text.substr(0, end);
}

}  // namespace tamzo::remote
