#include "scripts/page_script.h"

namespace tamzo::scripts::embedded {
extern const std::string_view page_script_js;
}

namespace tamzo::scripts {

std::string_view page_script() { return embedded::page_script_js; }

}  // namespace tamzo::scripts
