/*
 * Builds the access-control table for the application's own commands and those of the core
 * plugins. Each command gets an allow and a deny permission in a manifest, and separately an entry
 * in the map of allowed commands. Those entries all carry the same grants, so window labels and
 * origins are not narrowed per command.
 */
#include "context/access_control.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "framework/core/core_plugins.h"
#include "tamzo/build_settings.h"

namespace tamzo {
namespace {

// A name added here gains both its permissions and its grants, since make_access_control reads
// this array for the manifest and for the allowed map.
constexpr std::string_view kApplicationCommands[] = {
    "tamzo_app_ready",
    "tamzo_gate_open",
    "tamzo_gate_show",
    "tamzo_open_app_window",
    "tamzo_open_window",
    "tamzo_rd_info",
    "tamzo_rd_new_password",
    "tamzo_rd_set_password",
    "tamzo_rd_start",
    "tamzo_signin_forget",
    "tamzo_signin_forget_here",
    "tamzo_signin_mint",
    "tamzo_signin_share",
    "tamzo_signin_state",
    "tamzo_tirvan_begin",
    "tamzo_tirvan_cancel",
    "tamzo_tirvan_chunk",
    "tamzo_tirvan_install",
    "tamzo_tirvan_installed",
    "tamzo_tirvan_launch",
    "tamzo_update_begin",
    "tamzo_update_chunk",
    "tamzo_update_install",
    "tamzo_window_ctl",
    "tts_available",
    "tts_speak",
    "tts_stop",
    "zuvi_devtools",
    "zuvi_private_window",
    "zuvi_set_options",
};

constexpr std::string_view kWindowLabels[] = {"main", "tamzo-battle-*", "private-*"};

std::string kebab(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c == '_') c = '-';
  }
  return out;
}

// "allow-<name>" and "deny-<name>" for each command, in identifier order.
fw::PermissionManifest manifest_for(std::span<const std::string_view> commands,
                                    bool with_default_set) {
  fw::PermissionManifest manifest;
  std::vector<std::string> defaults;
  for (std::string_view prefix : {"allow-", "deny-"}) {
    for (std::string_view command : commands) {
      fw::Permission permission;
      // Only the identifier is kebab-cased; the permission lists the command under its real name.
      // "tts_stop" gives "allow-tts-stop", which allows "tts_stop".
      permission.identifier = std::string(prefix) + kebab(command);
      (prefix == std::string_view("allow-") ? permission.allow : permission.deny)
          .emplace_back(command);
      if (prefix == std::string_view("allow-")) defaults.push_back(permission.identifier);
      manifest.permissions.push_back(std::move(permission));
    }
  }
  // `defaults` was filled before this sort and keeps the order of `commands`; it holds allow
  // identifiers only.
  std::sort(
      manifest.permissions.begin(), manifest.permissions.end(),
      [](const fw::Permission& a, const fw::Permission& b) { return a.identifier < b.identifier; });
  if (with_default_set) manifest.default_set = std::move(defaults);
  return manifest;
}

url::UrlPattern origin_pattern(const std::string& origin) {
  auto pattern = url::UrlPattern::parse(origin);
  // A pattern that fails to parse stops the construction of the table instead of silently leaving
  // out one origin's grant.
  if (!pattern) throw std::runtime_error("origin pattern does not compile: " + origin);
  return *pattern;
}

// Returns four grants: one for local content, then one for each of three https origins, the last
// covering subdomains by wildcard. Each holds its own copy of all the window labels.
std::vector<fw::AccessGrant> grants() {
  std::vector<url::Glob> labels;
  for (std::string_view label : kWindowLabels) labels.emplace_back(label);
  std::vector<fw::AccessGrant> out;
  out.push_back(fw::AccessGrant{fw::LocalOrigin{}, labels, {}, std::nullopt});
  for (std::string origin : {"https://" + std::string(settings::kAppHost),
                             "https://" + std::string(settings::kSecondHost),
                             "https://*." + std::string(settings::kMakerDomain)}) {
    out.push_back(
        fw::AccessGrant{fw::RemoteOrigin{origin_pattern(origin)}, labels, {}, std::nullopt});
  }
  return out;
}

}  // namespace

std::span<const std::string_view> application_commands() { return kApplicationCommands; }

fw::AccessControl make_access_control() {
  fw::AccessControl acl;
  acl.manifests.emplace("__app-acl__", manifest_for(kApplicationCommands, false));

  fw::PermissionManifest core;
  // The set must exist before the loop pushes into it. This manifest has no permissions of its
  // own: it refers to each plugin's default set by name, as "core:<name>:default".
  core.default_set.emplace();
  for (const fw::CorePlugin& plugin : fw::core_plugins()) {
    std::string name = "core:" + std::string(plugin.name);
    core.default_set->push_back(name + ":default");
    acl.manifests.emplace(name, manifest_for(plugin.commands, true));
  }
  acl.manifests.emplace("core", std::move(core));

  for (std::string_view command : kApplicationCommands) {
    acl.capabilities.allowed.emplace(std::string(command), grants());
  }
  for (const fw::CorePlugin& plugin : fw::core_plugins()) {
    for (std::string_view command : plugin.commands) {
      // The key differs from the manifest's name: a plugin's manifest is "core:<name>", while its
      // commands are keyed "plugin:<name>|<command>", without "core:". Application commands are
      // keyed by their bare name.
      acl.capabilities.allowed.emplace(
          "plugin:" + std::string(plugin.name) + "|" + std::string(command), grants());
    }
  }
  return acl;
}

}  // namespace tamzo
