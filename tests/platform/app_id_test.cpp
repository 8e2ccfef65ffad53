#include "platform/app_id.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ApplicationId, GLibReadsItBack) {
  platform::set_application_id("io.tamzo.desktop.fenwardesk");
  ASSERT_NE(g_get_prgname(), nullptr);
  EXPECT_EQ(std::string(g_get_prgname()), "io.tamzo.desktop.fenwardesk");
  platform::set_application_id(std::string_view("tamzo\0ignored", 13));
  EXPECT_EQ(std::string(g_get_prgname()), "tamzo");
}

}  // namespace
