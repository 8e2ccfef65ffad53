// Url accessors, origin, and the public host and port helpers.
#include "url/url.h"

#include "base/utf8.h"
#include "url/host.h"
#include "url/scheme.h"

namespace url {

// This and the other view accessors slice href_ by the offsets UrlBuilder recorded, so a returned
// view dangles once the Url is destroyed or its href_ changes.
std::string_view Url::scheme() const { return std::string_view(href_).substr(0, scheme_end_); }

std::string_view Url::username() const {
  return std::string_view(href_).substr(username_begin_, username_end_ - username_begin_);
}

std::string_view Url::password() const {
  if (password_end_ <= username_end_) return {};
  return std::string_view(href_).substr(username_end_ + 1, password_end_ - username_end_ - 1);
}

std::optional<std::string_view> Url::host() const {
  if (!has_host_) return std::nullopt;
  return std::string_view(href_).substr(host_begin_, host_end_ - host_begin_);
}

std::optional<std::uint16_t> Url::port() const { return port_; }

std::string_view Url::path() const {
  return std::string_view(href_).substr(path_begin_, query_begin_ - path_begin_);
}

bool Url::has_opaque_path() const { return opaque_path_; }

std::optional<std::string_view> Url::query() const {
  if (!has_query_) return std::nullopt;
  return std::string_view(href_).substr(query_begin_ + 1, fragment_begin_ - query_begin_ - 1);
}

std::optional<std::string_view> Url::fragment() const {
  if (!has_fragment_) return std::nullopt;
  return std::string_view(href_).substr(fragment_begin_ + 1);
}

bool Url::is_special() const { return special_; }

std::string Url::origin() const {
  const std::string_view s = scheme();
  if (s == "blob") {
    // The origin of the URL the blob URL wraps, for http(s) only.
    const std::optional<Url> inner = parse(path());
    // Also limits the recursion to one level, since an http or https inner URL never takes the
    // blob branch.
    if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) {
      return inner->origin();
    }
    return "null";
  }
  if (!special_ || s == "file") return "null";
  std::string out(s);
  out += "://";
  out += host().value_or("");
  if (port_) {
    out += ':';
    out += std::to_string(*port_);
  }
  return out;
}

std::optional<std::string> parse_host(std::string_view input, bool is_opaque) {
  // Malformed text is refused before the host parser runs.
  if (!base::is_utf8(input)) return std::nullopt;
  return detail::parse_host(input, is_opaque);
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  return detail::special_default_port(scheme);
}

}  // namespace url
