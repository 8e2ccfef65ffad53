// The bilingual offline page shown when the main window's navigation fails.
#pragma once

#include <string>
#include <string_view>

#include "framework/app.h"

namespace tamzo {

// "&" "<" ">" and the double quote as entities, in that order.
std::string html_escape(std::string_view text);

// The page for a failed navigation with web error status `status`.
std::string offline_page_html(std::string_view heading, int status, std::string_view retry_address);

// From now on every failed navigation of `window` that was not cancelled shows the page.
void attach_navigation_handler(const fw::Window& window, std::string heading,
                               std::string retry_address);

}  // namespace tamzo
