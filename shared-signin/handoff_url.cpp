#include "shared-signin/handoff_url.h"

#include "base/white_space.h"

namespace tamzo::signin {
namespace {

bool is_unreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

void append_percent_encoded(base::SecretString& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : text) {
    if (is_unreserved(c)) {
      out.push_back(c);
    } else {
      const auto byte = static_cast<unsigned char>(c);
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xf]);
    }
  }
}

}  // namespace

std::string percent_encode_component(std::string_view text) {
  base::SecretString encoded;
  append_percent_encoded(encoded, text);
  return std::string(encoded.view());
}

std::string normalize_next_path(std::string_view address) {
  std::string_view rest = base::trim_white_space(address);
  if (const std::size_t scheme_end = rest.find("://"); scheme_end != std::string_view::npos) {
    rest.remove_prefix(scheme_end + 3);
  }
  const std::size_t start = rest.find_first_of("/?#");
  if (start == std::string_view::npos) return "/";
  std::string candidate(rest.substr(start));
  // A URL parser drops these wherever they are, so "/<tab>/" would read as "//".
  std::erase_if(candidate, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
  // One leading "/": a start of "//" or "/\" would name another host.
  const std::size_t path_start = candidate.find_first_not_of("/\\");
  if (path_start == std::string::npos) return "/";
  return std::string("/").append(candidate, path_start);  // GCC 12 -O3: see url/host.cpp
}

base::SecretString session_handoff_url(std::string_view base_address, std::string_view ticket,
                                       std::string_view next) {
  base::SecretString address(base_address);
  address.append("/api/sso/session?ticket=");
  append_percent_encoded(address, ticket);
  address.append("&next=");
  append_percent_encoded(address, next);
  return address;
}

base::SecretString session_handoff_url(const SigninHttpClient& client, std::string_view ticket,
                                       std::string_view next) {
  return session_handoff_url(client.settings.base_address, ticket, next);
}

}  // namespace tamzo::signin
