/*
 * Checks how the main window is set up: its fixed settings, and the choice between a web address
 * and the bundled stub page. A text with an http or https scheme must parse as an address or the
 * program stops; any other text selects the stub page.
 */
#include "src/main/setup_hook.h"

#include <gtest/gtest.h>

namespace tamzo {
namespace {

TEST(MainWindowConfig, HasTheMainWindowSettings) {
  fw::WindowConfig config = main_window_config(SetupCapture{"Fenward Desk", "https://h/"},
                                               fw::AppPage{"index.html"}, "s");
  EXPECT_EQ(config.label, "main");
  EXPECT_EQ(config.title, "Fenward Desk");
  EXPECT_EQ(config.width, 1280);
  EXPECT_EQ(config.height, 800);
  EXPECT_EQ(config.min_width, 480);
  EXPECT_EQ(config.min_height, 360);
  EXPECT_TRUE(config.maximized);
  EXPECT_TRUE(config.visible);
  EXPECT_EQ(config.initialization_script, "s");
}

// The scheme is recognised in any case and after a leading blank, and the expected text is the
// parsed, normalised address: the host comes out in lower case. Texts shorter than a scheme,
// including the empty one, lead to the stub page.
TEST(MainWindowAddress, StubPageUnlessTheTextNamesAWebAddress) {
  struct Case {
    const char* text;
    const char* expected_href;  // nullptr: the stub page
  };
  const Case cases[] = {
      {"https://app.tamzo.example/x", "https://app.tamzo.example/x"},
      {"http://app.tamzo.example/x", "http://app.tamzo.example/x"},
      {"HTTPS://APP.tamzo.example/x", "https://app.tamzo.example/x"},
      {" https://app.tamzo.example/x", "https://app.tamzo.example/x"},
      {"index.html", nullptr},
      {"file:///etc/passwd", nullptr},
      {"ftp://app.tamzo.example/", nullptr},
      {"", nullptr},
      {"htt", nullptr},
  };
  for (const Case& c : cases) {
    fw::WindowAddress address = main_window_address(c.text);
    if (c.expected_href == nullptr) {
      EXPECT_TRUE(std::holds_alternative<fw::AppPage>(address)) << c.text;
      // The failure is already recorded; going on would make std::get throw and end the whole
      // table.
      if (!std::holds_alternative<fw::AppPage>(address)) continue;
      EXPECT_EQ(std::get<fw::AppPage>(address).path, "index.html");
    } else {
      EXPECT_TRUE(std::holds_alternative<url::Url>(address)) << c.text;
      if (!std::holds_alternative<url::Url>(address)) continue;
      EXPECT_EQ(std::get<url::Url>(address).href(), c.expected_href);
    }
  }
}

TEST(MainWindowAddressDeathTest, AWebAddressThatDoesNotParseStopsTheProgram) {
  // The scheme marks this as a web address, so the missing host is fatal and does not fall back to
  // the stub page.
  EXPECT_DEATH(main_window_address("https://"), "invalid start address");
}

}  // namespace
}  // namespace tamzo
