// The version of the framework itself, as plugin:app|framework_version answers it.
#pragma once

#include <string_view>

namespace fw {

inline constexpr std::string_view kFrameworkVersion = "1.0.0";

}  // namespace fw
