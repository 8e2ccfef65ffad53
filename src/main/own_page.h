// Whether a caller is the application's own panel page in the main window.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "framework/app.h"

namespace tamzo {

// Label "main", current address https on the panel address's host (as the URL parser
// gives hosts). Port, credentials, path, query and fragment play no part.
bool is_own_page(std::string_view label, const std::optional<std::string>& current_address,
                 std::string_view panel);

// The same for a window, reading its current top-level address now.
bool is_own_page(const fw::Window& window);

}  // namespace tamzo
