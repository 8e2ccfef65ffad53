/*
 * Turns the host text of a URL into its serialised form or fails. Brackets are tried first and
 * admit only IPv6, then opaque hosts are percent-encoded and leave early. What remains is a
 * domain: it is percent-decoded, checked as UTF-8, mapped to ASCII, screened for forbidden
 * characters and last tested for being an IPv4 address.
 */
#include "url/host.h"

#include "base/utf8.h"
#include "url/idna.h"
#include "url/ip_address.h"
#include "url/percent_encode.h"

namespace url::detail {
namespace {

bool is_forbidden_host_code_point(char c) {
  switch (c) {
    case '\0':
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_code_point(char c) {
  const auto b = static_cast<unsigned char>(c);
  return is_forbidden_host_code_point(c) || b <= 0x1F || c == '%' || b == 0x7F;
}

std::optional<std::string> parse_opaque_host(std::string_view input) {
  // '%' passes here, unlike in a domain, so an opaque host may hold escapes.
  for (char c : input) {
    if (is_forbidden_host_code_point(c)) return std::nullopt;
  }
  std::string out;
  append_encoded(out, input, EncodeSet::kC0Control);
  return out;
}

}  // namespace

std::optional<std::string> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return std::nullopt;
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    // Not "[" + ...: GCC 12 at -O3 warns falsely (-Wrestrict) about inserting at the front.
    return std::string("[").append(serialize_ipv6(*address)).append("]");
  }
  if (is_opaque) return parse_opaque_host(input);
  if (input.empty()) return std::nullopt;

  const std::string domain = percent_decode(input);
  // Decoding with replacement would put U+FFFD here, which UTS #46 refuses.
  if (!base::is_utf8(domain)) return std::nullopt;
  std::optional<std::string> ascii = domain_to_ascii(domain);
  if (!ascii) return std::nullopt;
  // Runs on the decoded and mapped text, so "a%2Fb", which becomes "a/b", is refused.
  for (char c : *ascii) {
    if (is_forbidden_domain_code_point(c)) return std::nullopt;
  }
  if (ends_in_number(*ascii)) {
    const auto v4 = parse_ipv4(*ascii);
    // There is no fallback to a domain: a host that ends in a number is an IPv4 address or an
    // error.
    if (!v4) return std::nullopt;
    return serialize_ipv4(*v4);
  }
  return ascii;
}

}  // namespace url::detail
