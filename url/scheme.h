// The special schemes of the WHATWG URL Standard and their default ports.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace url::detail {

// "ftp", "file", "http", "https", "ws", "wss" (lower case, as parsed).
bool is_special_scheme(std::string_view scheme);

// 21, 80, 443, 80, 443 for ftp, http, https, ws, wss; nullopt otherwise
// (file included).
std::optional<std::uint16_t> special_default_port(std::string_view scheme);

}  // namespace url::detail
