// The parser's working form of a URL, and its serialisation into a Url.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "url/url.h"

namespace url {

namespace detail {

struct UrlRecord {
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;
  // A list path as its serialisation ("" for no segments, "/a/b" for two), or
  // the opaque path text when `opaque_path`.
  std::string path;
  bool opaque_path = false;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

}  // namespace detail

// Serialises a record into the href and offsets of a Url.
class UrlBuilder {
 public:
  // nullopt only when the href would not fit the 32-bit offsets.
  static std::optional<Url> build(const detail::UrlRecord& record);
};

}  // namespace url
