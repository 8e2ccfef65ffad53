#include "src/update/path_text.h"

#include <cstdint>

namespace tamzo {

std::string lossy_utf8(std::string_view bytes) {
  constexpr std::string_view kReplacement = "\xef\xbf\xbd";
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<std::uint8_t>(bytes[i]);
    if (lead < 0x80) {
      out.push_back(bytes[i++]);
      continue;
    }
    // Trailing bytes needed, and the range allowed for the first of them.
    std::size_t need = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
      need = 1;
    } else if (lead >= 0xe0 && lead <= 0xef) {
      need = 2;
      if (lead == 0xe0) low = 0xa0;
      if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      need = 3;
      if (lead == 0xf0) low = 0x90;
      if (lead == 0xf4) high = 0x8f;
    }
    std::size_t next = i + 1;
    std::size_t seen = 0;
    while (seen < need && next < bytes.size()) {
      const auto byte = static_cast<std::uint8_t>(bytes[next]);
      if (byte < low || byte > high) break;
      low = 0x80;
      high = 0xbf;
      ++next;
      ++seen;
    }
    if (need != 0 && seen == need) {
      out.append(bytes.substr(i, next - i));
    } else {
      out.append(kReplacement);
    }
    i = next;
  }
  return out;
}

std::string path_text(const std::filesystem::path& path) { return lossy_utf8(path.native()); }

}  // namespace tamzo
