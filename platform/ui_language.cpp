#include "platform/ui_language.h"

#include <array>
#include <cstdlib>
#include <string_view>

namespace platform {

std::string ui_primary_language(const EnvironmentLookup& lookup) {
  constexpr std::array<const char*, 4> kVariables = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  for (const char* name : kVariables) {
    const std::optional<std::string> value = lookup(name);
    if (!value || value->empty()) continue;
    std::string_view entry = *value;
    if (std::string_view(name) == "LANGUAGE") entry = entry.substr(0, entry.find(':'));
    entry = entry.substr(0, entry.find_first_of("_.@"));
    std::string language;
    for (char c : entry) {
      language += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (language == "c" || language == "posix") return "";
    return language;
  }
  return "";
}

std::string ui_primary_language() {
  return ui_primary_language([](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  });
}

bool ui_language_is_persian() { return ui_primary_language() == "fa"; }

}  // namespace platform
