// What an application tells the framework about itself: identity, configuration,
// package information, default icon, page-side API scripts, embedded assets and
// access-control tables. Built once before the framework starts; immutable after.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/acl.h"
#include "framework/semver.h"

namespace fw {

struct Config {
  std::optional<std::string> product_name;
  std::optional<std::string> version;
  std::string identifier;
  std::optional<std::string> manufacturer;
  std::string frontend_dist;              // the folder the embedded assets were made from
  std::vector<std::string> bundle_icons;  // icon files of the installed bundle
  bool with_global_api = false;           // inject the page-side API object into every page
  std::optional<std::string> content_security_policy;
};

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// Raw straight-alpha RGBA pixels, rows top to bottom.
struct Icon {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct Asset {
  std::string bytes;
  std::string mime_type;
};

// Serves the application's embedded pages on the framework's asset scheme.
class AssetProvider {
 public:
  virtual ~AssetProvider() = default;
  // `path` begins with '/'. Nothing for a path that is not embedded.
  virtual std::optional<Asset> get(std::string_view path) const = 0;
};

struct Context {
  Config config;
  PackageInfo package_info;
  Icon default_window_icon;
  // Scripts that create the page-side API; injected before each page's own scripts.
  std::vector<std::string_view> page_api_scripts;
  std::shared_ptr<const AssetProvider> assets;
  AccessControl access_control;
};

}  // namespace fw
