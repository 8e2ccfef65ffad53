#include "framework/acl.h"

#include <algorithm>

namespace fw {
namespace {

bool any_matches(const std::vector<url::Glob>& globs, std::string_view label) {
  return std::any_of(globs.begin(), globs.end(),
                     [&](const url::Glob& glob) { return glob.matches(label); });
}

bool grant_matches(const AccessGrant& grant, const Caller& caller) {
  bool label = any_matches(grant.windows, caller.window_label) ||
               any_matches(grant.webviews, caller.webview_label);
  if (!label) return false;
  if (std::holds_alternative<LocalOrigin>(grant.context)) return caller.local;
  return !caller.local && caller.page &&
         std::get<RemoteOrigin>(grant.context).pattern.matches(*caller.page);
}

}  // namespace

std::vector<const AccessGrant*> admitting_grants(const ResolvedCapabilityTable& table,
                                                 std::string_view key, const Caller& caller) {
  std::vector<const AccessGrant*> admitted;
  if (auto denied = table.denied.find(key); denied != table.denied.end()) {
    for (const AccessGrant& grant : denied->second) {
      if (grant_matches(grant, caller)) return {};
    }
  }
  auto allowed = table.allowed.find(key);
  if (allowed == table.allowed.end()) return admitted;
  for (const AccessGrant& grant : allowed->second) {
    if (grant_matches(grant, caller)) admitted.push_back(&grant);
  }
  return admitted;
}

}  // namespace fw
