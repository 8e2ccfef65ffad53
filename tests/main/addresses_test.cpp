/*
 * Checks the exact panel address built from the configured host, and which texts count as web
 * addresses.
 */
#include "src/main/addresses.h"

#include <gtest/gtest.h>

#include "tamzo/build_settings.h"

namespace tamzo {
namespace {

TEST(PanelAddress, IsTheFenwardeskPanelOnTheApplicationHost) {
  EXPECT_EQ(panel_address(), "https://" + std::string(settings::kAppHost) +
                                 "/app/fenwardesk?standalone=1&sv=1.0.0.11");
}

TEST(IsWebAddressText, TableOfCases) {
  struct Case {
    const char* text;
    bool expected;
  };
  // Only the first four letters after leading controls and spaces decide, in any case, so a bare
  // `hTtP` counts while `htt` does not. No colon or slashes are needed.
  const Case cases[] = {
      {"https://app.tamzo.example/", true},
      {"http://app.tamzo.example/", true},
      {"HTTPS://app.tamzo.example/", true},
      {"hTtP", true},
      {"  \t\x01https://x/", true},  // leading C0 controls and spaces are skipped
      {"http", true},
      {"htt", false},
      {"", false},
      {"index.html", false},
      {"file:///tmp/x", false},
      {"\xc2\xa0https://x/", false},  // a no-break space is not stripped by the parser
      {"ftp://x/", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_web_address_text(c.text), c.expected) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace tamzo
