#include "src/main/offline_page.h"

namespace tamzo {

std::string html_escape(std::string_view text) { return std::string(text); }

std::string offline_page_html(std::string_view, int, std::string_view) { return {}; }

void attach_navigation_handler(const fw::Window&, std::string, std::string) {}

}  // namespace tamzo
