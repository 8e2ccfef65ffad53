/*
 * Writes the record's parts into one string from left to right, noting the current length as each
 * component's offset. The Url accessors later slice by those offsets, so each must be taken at
 * exactly the right side of its delimiter.
 */
#include "url/url_record.h"

#include <limits>

#include "url/scheme.h"

namespace url {

std::optional<Url> UrlBuilder::build(const detail::UrlRecord& r) {
  const std::size_t estimate =
      r.scheme.size() + r.username.size() + r.password.size() + (r.host ? r.host->size() : 0) +
      r.path.size() + (r.query ? r.query->size() : 0) + (r.fragment ? r.fragment->size() : 0) + 16;
  // The 16 covers delimiters and port digits, at most 13 characters with a host, so past this
  // check every cast in `at` fits 32 bits.
  if (estimate > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  auto at = [](const std::string& s) { return static_cast<std::uint32_t>(s.size()); };

  Url u;
  std::string& h = u.href_;
  h.reserve(estimate);
  h += r.scheme;
  u.scheme_end_ = at(h);
  h += ':';
  if (r.host) {
    h += "//";
    u.username_begin_ = at(h);
    if (!r.username.empty() || !r.password.empty()) {
      h += r.username;
      u.username_end_ = at(h);
      // An empty password writes no ':' and leaves password_end_ equal to username_end_, which
      // Url::password() reads as no password.
      if (!r.password.empty()) {
        h += ':';
        h += r.password;
      }
      u.password_end_ = at(h);
      h += '@';
    } else {
      u.username_end_ = u.password_end_ = at(h);
    }
    u.host_begin_ = at(h);
    h += *r.host;
    u.host_end_ = at(h);
    if (r.port) {
      h += ':';
      h += std::to_string(*r.port);
    }
  } else {
    u.username_begin_ = u.username_end_ = u.password_end_ = u.host_begin_ = u.host_end_ = at(h);
    // Without a host, a path starting with an empty segment would read as an
    // authority; "/." keeps it a path.
    if (!r.opaque_path && r.path.size() > 1 && r.path[0] == '/' && r.path[1] == '/') h += "/.";
  }
  // Taken after any "/.", so scheme "a" with path "//x" gives the href "a:/.//x" while path()
  // still returns "//x".
  u.path_begin_ = at(h);
  h += r.path;
  u.query_begin_ = at(h);
  if (r.query) {
    h += '?';
    h += *r.query;
  }
  u.fragment_begin_ = at(h);
  if (r.fragment) {
    h += '#';
    h += *r.fragment;
  }
  u.port_ = r.port;
  u.has_host_ = r.host.has_value();
  u.has_query_ = r.query.has_value();
  u.has_fragment_ = r.fragment.has_value();
  u.opaque_path_ = r.opaque_path;
  u.special_ = detail::is_special_scheme(r.scheme);
  return u;
}

}  // namespace url
