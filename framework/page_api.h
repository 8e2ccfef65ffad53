// The framework's page-side API script.
#pragma once

#include <string_view>

namespace fw {

std::string_view page_api_script();

}  // namespace fw
