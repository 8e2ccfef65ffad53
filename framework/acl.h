// Access-control tables: which commands exist and which pages may call them.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "url/glob.h"
#include "url/url.h"
#include "url/url_pattern.h"

namespace fw {

struct Permission {
  std::string identifier;
  std::vector<std::string> allow;  // command names
  std::vector<std::string> deny;
};

struct PermissionManifest {
  std::vector<Permission> permissions;  // in identifier order
  // The default permission set: identifiers, in order; absent when the manifest has none.
  std::optional<std::vector<std::string>> default_set;
};

// A page of the application's own embedded assets.
struct LocalOrigin {};
// A page whose current address matches the pattern.
struct RemoteOrigin {
  url::UrlPattern pattern;
};

struct AccessGrant {
  std::variant<LocalOrigin, RemoteOrigin> context;
  std::vector<url::Glob> windows;
  std::vector<url::Glob> webviews;
  std::optional<std::string> scope;
};

struct ResolvedCapabilityTable {
  // Command key ("name" or "plugin:<plugin>|<command>") to its grants, in byte order.
  std::map<std::string, std::vector<AccessGrant>, std::less<>> allowed;
  std::map<std::string, std::vector<AccessGrant>, std::less<>> denied;
};

struct AccessControl {
  std::map<std::string, PermissionManifest, std::less<>> manifests;
  ResolvedCapabilityTable capabilities;
};

// Who is calling: labels, and the page's current top-level address.
struct Caller {
  std::string_view window_label;
  std::string_view webview_label;
  bool local = false;              // a page of the embedded-asset scheme
  const url::Url* page = nullptr;  // the parsed address; null when it has none or is local
};

// The grants of `key` that admit the caller; empty when the call is refused.
std::vector<const AccessGrant*> admitting_grants(const ResolvedCapabilityTable& table,
                                                 std::string_view key, const Caller& caller);

}  // namespace fw
