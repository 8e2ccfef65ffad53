// Cleaning the file name that a page proposes for a downloaded installer.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace tamzo {

inline constexpr std::size_t kMaxInstallerNameBytes = 128;

// The last path component (after the last '/' or '\'), reduced to ASCII letters, digits,
// '-', '.' and '_', without dots at either end; it must hold 1 to 128 bytes ("bad installer
// name") and end, ignoring ASCII case, with ".exe", ".msi", ".appimage" or ".deb"
// ("unsupported installer kind"). The name keeps its case.
base::Result<std::string> sanitize_installer_name(std::string_view name);

// True when `name` ends with `suffix`, ignoring ASCII case.
bool ends_with_ascii_nocase(std::string_view name, std::string_view suffix);

}  // namespace tamzo
