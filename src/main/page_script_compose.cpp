/*
 * Builds the script front to back: the two globals are assigned as quoted literals before the page
 * script, which goes in unquoted and can read them as it runs.
 */
#include "src/main/page_script_compose.h"

#include "src/main/quoted_literal.h"

namespace tamzo {

std::string compose_page_script(std::string_view start_address, std::string_view boot_language,
                                std::string_view page_script) {
  std::string script;
  script.reserve(start_address.size() + page_script.size() + 64);
  script += "window.__TZ_PANEL_URL=";
  script += quoted_literal(start_address);
  script += ";\nwindow.__TZ_BOOT_LANG=";
  script += quoted_literal(boot_language);
  script += ";\n";
  script += page_script;
  return script;
}

}  // namespace tamzo
