#include "src/update/installer_name.h"

#include <algorithm>
#include <array>

namespace tamzo {
namespace {

constexpr std::array<std::string_view, 4> kInstallerSuffixes = {".exe", ".msi", ".appimage",
                                                                ".deb"};

bool is_kept(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool ends_with_ascii_nocase(std::string_view name, std::string_view suffix) {
  if (name.size() < suffix.size()) return false;
  const std::string_view tail = name.substr(name.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    if (ascii_lower(tail[i]) != ascii_lower(suffix[i])) return false;
  }
  return true;
}

base::Result<std::string> sanitize_installer_name(std::string_view name) {
  const std::size_t separator = name.find_last_of("/\\");
  if (separator != std::string_view::npos) name.remove_prefix(separator + 1);

  std::string cleaned;
  cleaned.reserve(std::min(name.size(), kMaxInstallerNameBytes + 1));
  for (char c : name) {
    if (is_kept(c)) cleaned.push_back(c);
  }
  const std::size_t first = cleaned.find_first_not_of('.');
  if (first == std::string::npos) return base::Error{"bad installer name"};
  const std::size_t last = cleaned.find_last_not_of('.');
  cleaned = cleaned.substr(first, last - first + 1);
  if (cleaned.size() > kMaxInstallerNameBytes) return base::Error{"bad installer name"};

  for (std::string_view suffix : kInstallerSuffixes) {
    if (ends_with_ascii_nocase(cleaned, suffix)) return cleaned;
  }
  return base::Error{"unsupported installer kind"};
}

}  // namespace tamzo
