// Bytes as a test's failure message shows them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tamzo_test {

// Printable ASCII as it is, the backslash and every other byte as \xNN; past `limit` bytes the
// rest is left out and the whole size said.
inline std::string printable(std::string_view bytes, std::size_t limit = 300) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes.substr(0, limit)) {
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  if (bytes.size() > limit)
    out.append("... (").append(std::to_string(bytes.size())).append(" bytes)");
  return out;
}

}  // namespace tamzo_test
