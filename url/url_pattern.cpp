/*
 * Splits a pattern string into six component texts, wraps them in Globs, and matches a Url by
 * testing each Glob against the corresponding accessor. Parsing takes off the scheme, then the
 * hash, the search, the path and finally the port, refusing syntax outside the subset on the way.
 * Defaults are filled in last, after validation, so matches needs no special case for omitted
 * parts.
 */
#include "url/url_pattern.h"

#include <algorithm>

namespace url {
namespace {

// Characters with a meaning in URL Pattern syntax that this subset does not support.
bool uses_unsupported_syntax(std::string_view text) {
  // parse removes the separating "://", '?' and port ':' first, so one still present here is
  // pattern syntax or a second delimiter: "b?c" is the search left from "?b?c".
  return text.find_first_of(":(){}\\+?") != std::string_view::npos;
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; });
  return out;
}

bool valid_component(std::string_view text) {
  for (unsigned char c : text) {
    // c is unsigned because bytes from 0x80 up would be negative in a signed char and count as
    // control characters.
    if (c <= 0x20 || c == 0x7f) return false;
  }
  return !uses_unsupported_syntax(text);
}

}  // namespace

std::optional<UrlPattern> UrlPattern::parse(std::string_view input) {
  std::size_t scheme_end = input.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0) return std::nullopt;
  std::string protocol = lower_ascii(input.substr(0, scheme_end));
  if (!valid_component(protocol) || protocol.find('/') != std::string::npos) return std::nullopt;
  std::string_view rest = input.substr(scheme_end + 3);

  std::string_view hash;
  // The hash is cut before the search because a '?' after '#' belongs to the hash.
  if (std::size_t at = rest.find('#'); at != std::string_view::npos) {
    hash = rest.substr(at + 1);
    rest = rest.substr(0, at);
  }
  std::string_view search;
  if (std::size_t at = rest.find('?'); at != std::string_view::npos) {
    search = rest.substr(at + 1);
    rest = rest.substr(0, at);
  }
  std::size_t path_start = rest.find('/');
  std::string_view authority = rest.substr(0, path_start);
  std::string_view pathname =
      path_start == std::string_view::npos ? std::string_view() : rest.substr(path_start);
  if (authority.find('@') != std::string_view::npos) return std::nullopt;

  std::string_view hostname = authority;
  std::string_view port;
  if (std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    hostname = authority.substr(0, colon);
    port = authority.substr(colon + 1);
    // Digits only, so a '*' port is refused, and so is "[::1]", whose last colon leaves "1]".
    if (port.empty() ||
        !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return std::nullopt;
    }
  }
  std::string host = lower_ascii(hostname);
  if (host.empty() || !valid_component(host) || host.find('/') != std::string::npos) {
    return std::nullopt;
  }
  if (!valid_component(pathname) || search.find_first_of(" \t\n") != std::string_view::npos ||
      uses_unsupported_syntax(search) || uses_unsupported_syntax(hash)) {
    return std::nullopt;
  }
  // A port equal to the scheme's default is the default port.
  std::string port_text(port);
  if (auto fallback = default_port(protocol); fallback && port_text == std::to_string(*fallback)) {
    port_text.clear();
  }
  if (pathname.empty() || pathname == "/") pathname = "*";
  if (search.empty()) search = "*";
  if (hash.empty()) hash = "*";
  return UrlPattern(Glob(protocol), Glob(host), Glob(port_text), Glob(pathname), Glob(search),
                    Glob(hash));
}

bool UrlPattern::matches(const Url& url) const {
  std::optional<std::string_view> host = url.host();
  std::optional<std::uint16_t> port = url.port();
  // Null and empty parts look alike here: a URL ending in a bare '?' matches like one with no
  // query.
  return protocol_.matches(url.scheme()) && hostname_.matches(host.value_or("")) &&
         port_.matches(port ? std::to_string(*port) : std::string()) &&
         pathname_.matches(url.path()) && search_.matches(url.query().value_or("")) &&
         hash_.matches(url.fragment().value_or(""));
}

}  // namespace url
