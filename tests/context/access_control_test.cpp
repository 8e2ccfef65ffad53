#include "context/access_control.h"

#include <gtest/gtest.h>

#include "framework/core/core_plugins.h"
#include "tamzo/build_settings.h"

namespace tamzo {
namespace {

const fw::AccessControl& acl() {
  static const fw::AccessControl table = make_access_control();
  return table;
}

TEST(Manifests, TheApplicationsSixtyPermissions) {
  const fw::PermissionManifest& app = acl().manifests.at("__app-acl__");
  ASSERT_EQ(app.permissions.size(), 60u);
  EXPECT_FALSE(app.default_set.has_value());
  for (std::size_t i = 1; i < app.permissions.size(); ++i) {
    EXPECT_LT(app.permissions[i - 1].identifier, app.permissions[i].identifier);
  }
  auto find = [&](std::string_view id) -> const fw::Permission* {
    for (const auto& p : app.permissions) {
      if (p.identifier == id) return &p;
    }
    return nullptr;
  };
  const fw::Permission* allow = find("allow-tamzo-window-ctl");
  ASSERT_NE(allow, nullptr);
  EXPECT_EQ(allow->allow, std::vector<std::string>{"tamzo_window_ctl"});
  EXPECT_TRUE(allow->deny.empty());
  const fw::Permission* deny = find("deny-tts-speak");
  ASSERT_NE(deny, nullptr);
  EXPECT_EQ(deny->deny, std::vector<std::string>{"tts_speak"});
  EXPECT_TRUE(deny->allow.empty());
  EXPECT_NE(find("allow-tamzo-signin-forget-here"), nullptr);
  EXPECT_NE(find("deny-zuvi-set-options"), nullptr);
}

TEST(Manifests, CoreManifestsAndTheirDefaultSets) {
  EXPECT_EQ(acl().manifests.size(), 11u);
  const fw::PermissionManifest& core = acl().manifests.at("core");
  EXPECT_TRUE(core.permissions.empty());
  EXPECT_EQ(*core.default_set,
            (std::vector<std::string>{
                "core:path:default", "core:event:default", "core:window:default",
                "core:webview:default", "core:app:default", "core:image:default",
                "core:resources:default", "core:menu:default", "core:tray:default"}));
  const std::pair<const char*, std::size_t> defaults[] = {
      {"core:app", 8},   {"core:event", 4},   {"core:image", 5},
      {"core:menu", 22}, {"core:path", 8},    {"core:resources", 1},
      {"core:tray", 12}, {"core:webview", 4}, {"core:window", 28}};
  std::size_t granted = 0;
  for (const auto& [name, count] : defaults) {
    const fw::PermissionManifest& manifest = acl().manifests.at(name);
    EXPECT_TRUE(manifest.default_set.has_value()) << name;
    if (!manifest.default_set.has_value()) continue;
    EXPECT_EQ(manifest.default_set->size(), count) << name;
    EXPECT_EQ(manifest.permissions.size(), 2 * count) << name;
    granted += count;
  }
  EXPECT_EQ(granted, 92u);
}

TEST(CapabilityTable, OneHundredTwentyTwoKeysWithFourGrantsEach) {
  const auto& table = acl().capabilities;
  EXPECT_EQ(table.allowed.size(), 122u);
  EXPECT_TRUE(table.denied.empty());
  for (const auto& [key, grants] : table.allowed) {
    EXPECT_EQ(grants.size(), 4u) << key;
    if (grants.size() != 4u) continue;
    EXPECT_TRUE(std::holds_alternative<fw::LocalOrigin>(grants[0].context)) << key;
    for (const auto& grant : grants) {
      EXPECT_EQ(grant.windows.size(), 3u);
      if (grant.windows.size() != 3u) continue;
      EXPECT_EQ(grant.windows[0].pattern(), "main");
      EXPECT_EQ(grant.windows[1].pattern(), "tamzo-battle-*");
      EXPECT_EQ(grant.windows[2].pattern(), "private-*");
      EXPECT_TRUE(grant.webviews.empty());
      EXPECT_FALSE(grant.scope.has_value());
    }
  }
  EXPECT_EQ(table.allowed.count("plugin:event|listen"), 1u);
  EXPECT_EQ(table.allowed.count("zuvi_devtools"), 1u);
}

struct CallCase {
  std::string key;
  std::string label;
  std::string page;  // "local" for the embedded stub page
  bool allowed;
};

bool admitted(const CallCase& c) {
  std::optional<url::Url> page;
  fw::Caller caller{c.label, c.label, c.page == "local", nullptr};
  if (!caller.local) {
    page = url::parse(c.page);
    if (page) caller.page = &*page;
  }
  return !fw::admitting_grants(acl().capabilities, c.key, caller).empty();
}

TEST(AccessCheck, TableOfCalls) {
  const std::string app = "https://" + std::string(settings::kAppHost);
  const std::string second = "https://" + std::string(settings::kSecondHost);
  const std::string domain = std::string(settings::kMakerDomain);
  const CallCase cases[] = {
      {"tamzo_app_ready", "main", app + "/app/fenwardesk?standalone=1&sv=1.0.0.11", true},
      {"tamzo_app_ready", "main", app + "/any/path?q=1#frag", true},
      {"plugin:window|title", "main", app + "/", true},
      {"tamzo_app_ready", "main", "http://" + std::string(settings::kAppHost) + "/", false},
      {"tamzo_app_ready", "main", "https://foreign.invalid/", false},
      {"tamzo_app_ready", "main", second + "/x", true},
      {"tamzo_app_ready", "private-a", "https://a." + domain + "/", true},
      {"tamzo_app_ready", "tamzo-battle-x", "https://b.c." + domain + "/x?y", true},
      {"tamzo_app_ready", "private-", "https://a." + domain + "/", true},
      {"tamzo_app_ready", "tamzo-battle-", "https://a." + domain + "/", true},
      {"tamzo_app_ready", "main", "https://" + domain + "/", false},  // the bare domain
      {"tamzo_app_ready", "main", "https://a." + domain + ".evil/", false},
      {"tamzo_app_ready", "tamzo-game", app + "/", false},
      {"tamzo_app_ready", "private", app + "/", false},
      {"tamzo_app_ready", "Main", app + "/", false},
      {"tamzo_app_ready", "main", "local", true},
      {"tamzo_app_ready", "tamzo-game", "local", false},
      {"zuvi_devtools", "main", app + "/", true},
      {"plugin:window|set_size", "main", app + "/", false},
      {"plugin:window|close", "main", "local", false},
      {"plugin:webview|create_webview", "main", app + "/", false},
      {"tamzo_app_read", "main", app + "/", false},
      {"tamzo_app_ready", "main", "not a page", false},
  };
  for (const CallCase& c : cases) {
    EXPECT_EQ(admitted(c), c.allowed) << c.key << " from " << c.label << " at " << c.page;
  }
}

TEST(AccessCheck, AnExplicitPortIsNotTheDefaultPort) {
  if (std::string_view(settings::kAppHost).find(':') != std::string_view::npos) GTEST_SKIP();
  EXPECT_FALSE(admitted(
      {"tamzo_app_ready", "main", "https://" + std::string(settings::kAppHost) + ":8443/", false}));
  EXPECT_TRUE(admitted(
      {"tamzo_app_ready", "main", "https://" + std::string(settings::kAppHost) + ":443/", true}));
}

}  // namespace
}  // namespace tamzo
