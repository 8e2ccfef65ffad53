// The URI scheme on which the framework serves the application's embedded assets.
#pragma once

#include <string_view>

namespace fw {

inline constexpr std::string_view kAssetScheme = "app";

}  // namespace fw
