#include "framework/page_api.h"

namespace fw::embedded {
extern const std::string_view page_api_js;
}

namespace fw {

std::string_view page_api_script() { return embedded::page_api_js; }

}  // namespace fw
