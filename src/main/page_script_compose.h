// The initialization script of the main window.
#pragma once

#include <string>
#include <string_view>

namespace tamzo {

// The boot globals followed by the page script:
//   window.__TZ_PANEL_URL=<start address literal>;\n
//   window.__TZ_BOOT_LANG=<boot language literal>;\n
//   <page script>
std::string compose_page_script(std::string_view start_address, std::string_view boot_language,
                                std::string_view page_script);

}  // namespace tamzo
