// IPv4 and IPv6 host forms of the WHATWG URL Standard.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace url::detail {

using Ipv6Address = std::array<std::uint16_t, 8>;

// The "ends in a number" test that sends a domain to the IPv4 parser.
bool ends_in_number(std::string_view domain);

// The IPv4 parser: dotted parts in decimal, octal ("0" prefix) or hex ("0x"),
// the last part filling the remaining bytes. nullopt on failure.
std::optional<std::uint32_t> parse_ipv4(std::string_view input);
std::string serialize_ipv4(std::uint32_t address);

// The IPv6 parser, for the text between '[' and ']'. nullopt on failure.
std::optional<Ipv6Address> parse_ipv6(std::string_view input);
// Lower-case hex pieces, the first longest run of two or more zero pieces
// compressed to "::". Without brackets.
std::string serialize_ipv6(const Ipv6Address& address);

}  // namespace url::detail
