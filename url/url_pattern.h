// The subset of the URL Pattern standard (https://urlpattern.spec.whatwg.org/) that
// origin grants use: a constructor string
// "<scheme>://<hostname>[:<port>][<path>][?<search>][#<hash>]" whose components are literals or
// contain the full wildcard '*'. Named groups, regular-expression groups, optional modifiers and
// escapes are refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "url/glob.h"
#include "url/url.h"

namespace url {

class UrlPattern {
 public:
  // Parses a constructor string. A pathname that is missing, empty or "/" becomes "*";
  // a search or hash that is missing or empty becomes "*". Username and password are
  // wildcards; a missing port means the default port only.
  static std::optional<UrlPattern> parse(std::string_view constructor_string);

  bool matches(const Url& url) const;

  const Glob& protocol() const { return protocol_; }
  const Glob& hostname() const { return hostname_; }
  const Glob& port() const { return port_; }
  const Glob& pathname() const { return pathname_; }
  const Glob& search() const { return search_; }
  const Glob& hash() const { return hash_; }

 private:
  UrlPattern(Glob protocol, Glob hostname, Glob port, Glob pathname, Glob search, Glob hash)
      : protocol_(std::move(protocol)),
        hostname_(std::move(hostname)),
        port_(std::move(port)),
        pathname_(std::move(pathname)),
        search_(std::move(search)),
        hash_(std::move(hash)) {}

  Glob protocol_;
  Glob hostname_;
  Glob port_;
  Glob pathname_;
  Glob search_;
  Glob hash_;
};

}  // namespace url
