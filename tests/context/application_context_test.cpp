#include "context/application_context.h"

#include <gtest/gtest.h>

#include "framework/page_api.h"

namespace tamzo {
namespace {

TEST(ApplicationContext, IdentityAndConfiguration) {
  ApplicationContext context = generate_context();
  EXPECT_EQ(context.config.product_name, "Tamzo-fenwardesk");
  EXPECT_EQ(context.config.version, "1.0.0");
  EXPECT_EQ(context.config.identifier, "io.tamzo.desktop.fenwardesk");
  EXPECT_FALSE(context.config.manufacturer.has_value());
  EXPECT_TRUE(context.config.with_global_api);
  EXPECT_FALSE(context.config.content_security_policy.has_value());
  ASSERT_EQ(context.config.bundle_icons.size(), 5u);
  EXPECT_EQ(context.config.bundle_icons.front(), "desktop-icons/32x32.png");
  EXPECT_EQ(context.config.bundle_icons.back(), "desktop-icons/icon.ico");
}

TEST(ApplicationContext, PackageInformation) {
  const fw::PackageInfo info = generate_context().package_info;
  EXPECT_EQ(info.name, "Tamzo-fenwardesk");
  EXPECT_EQ(info.version, (fw::SemVer{1, 0, 0, "", ""}));
  EXPECT_EQ(info.authors, "Tamzo");
  EXPECT_EQ(info.description, "Tamzo desktop standalone \xe2\x80\x94 fenwardesk");
  EXPECT_EQ(info.package_name, "tamzo_fenwardesk");
}

TEST(ApplicationContext, CarriesExactlyTheFrameworkPageApiScript) {
  ApplicationContext context = generate_context();
  ASSERT_EQ(context.page_api_scripts.size(), 1u);
  EXPECT_EQ(context.page_api_scripts.front(), fw::page_api_script());
}

TEST(DefaultWindowIcon, SixteenBySixteenStraightRgba) {
  fw::Icon icon = generate_context().default_window_icon;
  EXPECT_EQ(icon.width, 16u);
  EXPECT_EQ(icon.height, 16u);
  ASSERT_EQ(icon.rgba.size(), 1024u);
  auto alpha = [&](int x, int y) {
    return icon.rgba[static_cast<std::size_t>((y * 16 + x) * 4 + 3)];
  };
  EXPECT_EQ(alpha(0, 0), 0);  // transparent ground
  EXPECT_EQ(alpha(15, 0), 0);
  EXPECT_EQ(alpha(4, 4), 255);    // the light panel
  EXPECT_EQ(alpha(12, 15), 255);  // a tooth of the cog
}

}  // namespace
}  // namespace tamzo
