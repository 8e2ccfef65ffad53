#include "src/main/addresses.h"

#include "tamzo/build_settings.h"

namespace tamzo {

const std::string& panel_address() {
  static const std::string address =
      "https://" + std::string(settings::kAppHost) + "/app/fenwardesk?standalone=1&sv=1.0.0.11";
  return address;
}

bool is_web_address_text(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && static_cast<unsigned char>(text[start]) <= 0x20) ++start;
  std::string_view rest = text.substr(start);
  if (rest.size() < 4) return false;
  constexpr std::string_view kHttp = "http";
  for (std::size_t i = 0; i < kHttp.size(); ++i) {
    char c = rest[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kHttp[i]) return false;
  }
  return true;
}

}  // namespace tamzo
