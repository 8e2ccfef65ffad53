// The bilingual offline page shown when the main window's navigation fails.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "framework/app.h"

namespace tamzo {

// "&" "<" ">" and the double quote as entities, in that order.
std::string html_escape(std::string_view text);

// The error number the page shows for a failure; nullopt when there is no page to show
// (the current content stays).
std::optional<int> offline_error_number(fw::LoadFailure failure);

// The page for a failed navigation with error number `status`.
std::string offline_page_html(std::string_view heading, int status, std::string_view retry_address);

// From now on every navigation of `window` that ended without its page, and not for want
// of one (cancelled, replaced, not loaded), shows the page.
void attach_navigation_handler(const fw::Window& window, std::string heading,
                               std::string retry_address);

}  // namespace tamzo
