// The language chosen in the installer, read back from the registry value it left behind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"

namespace tamzo {

struct BootLanguageKeys {
  std::optional<std::string> manufacturer;
  std::string identifier;
  std::optional<std::string> product_name;
};

// The registry folders to look in, in order: the manufacturer when present, then the second
// '.'-separated word of the identifier when it contains a '.' (even when that word is empty).
std::vector<std::string> boot_language_candidates(const BootLanguageKeys& keys);

// The last word of `reg query` output (words split on Unicode White_Space) as a decimal
// unsigned 32-bit number, optionally after exactly one '+'. Anything else gives nullopt.
std::optional<std::uint32_t> parse_installer_language(std::string_view reg_output);

// The language of a Windows language id, by its primary language (low 10 bits):
// 0x29 "fa", 0x09 "en", 0x01 "ar", otherwise "".
std::string boot_language_for_langid(std::uint32_t langid);

// Asks `reg query HKCU\Software\<candidate>\<product> /v "Installer Language"` for each
// candidate in turn. A candidate whose start fails or whose output holds no number is skipped;
// the first number decides, even when its language is unknown. Nothing found gives "".
std::string read_boot_language(const BootLanguageKeys& keys, platform::ProcessStarter& starter);

}  // namespace tamzo
