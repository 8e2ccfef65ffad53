// Windows paths as the registry's records hold them, read on any system.
#pragma once

#include <optional>
#include <string_view>

namespace tamzo {

// The parent of a Windows path: the path without its last component, '\' and '/' both
// separating. Nothing for an empty path or one that ends in its root or drive prefix
// ("C:\", "C:", "\\server\share"); "" for a single relative component.
std::optional<std::string_view> windows_path_parent(std::string_view path);

}  // namespace tamzo
