// URL parsing and serialisation as the WHATWG URL Standard defines them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace url {

// A parsed URL record. Every text is UTF-8 and already in its serialised
// (percent-encoded, ASCII host) form.
class Url {
 public:
  // The href: the URL serializer's output, without exclude-fragment.
  const std::string& href() const { return href_; }

  // "https", "file", "blob", ... (lower case, without the ':').
  std::string_view scheme() const;
  std::string_view username() const;
  std::string_view password() const;
  // The serialised host ("example.com", "127.0.0.1", "[::1]", "" for an empty
  // host), or nullopt when the URL has no host (null host).
  std::optional<std::string_view> host() const;
  // The explicit port; nullopt when absent or equal to the scheme's default.
  std::optional<std::uint16_t> port() const;
  // The serialised path: "/a/b" for a list path, or the opaque path text.
  std::string_view path() const;
  bool has_opaque_path() const;
  // Query and fragment without their leading '?' / '#'; nullopt when null.
  std::optional<std::string_view> query() const;
  std::optional<std::string_view> fragment() const;
  bool is_special() const;

  // The serialised origin: "https://example.com:8443", or "null" for an
  // opaque origin.
  std::string origin() const;

  friend bool operator==(const Url& a, const Url& b) { return a.href_ == b.href_; }

 private:
  friend std::optional<Url> parse(std::string_view input, const Url* base);
  friend class UrlBuilder;

  // The href and the offsets of its components within it.
  std::string href_;
  std::uint32_t scheme_end_ = 0;  // index of ':'
  std::uint32_t username_begin_ = 0;
  std::uint32_t username_end_ = 0;
  std::uint32_t password_end_ = 0;  // index past the password (before '@')
  std::uint32_t host_begin_ = 0;
  std::uint32_t host_end_ = 0;
  std::uint32_t path_begin_ = 0;
  std::uint32_t query_begin_ = 0;     // index of '?' or path end
  std::uint32_t fragment_begin_ = 0;  // index of '#' or href size
  std::optional<std::uint16_t> port_;
  bool has_host_ = false;
  bool has_query_ = false;
  bool has_fragment_ = false;
  bool opaque_path_ = false;
  bool special_ = false;
};

// The basic URL parser without state override. `input` must be UTF-8; input
// that is not valid UTF-8 is refused (nullopt), as is any failure of the
// standard's parser.
std::optional<Url> parse(std::string_view input, const Url* base = nullptr);

// The host parser on its own (for special schemes when `is_opaque` is false):
// the serialised host, or nullopt on failure.
std::optional<std::string> parse_host(std::string_view input, bool is_opaque);

// The default port of a special scheme, or nullopt.
std::optional<std::uint16_t> default_port(std::string_view scheme);

}  // namespace url
