/*
 * Checks which callers count as the program's own page: the label must be exactly "main", and the
 * address must be https on the same host as the panel address.
 */
#include "src/main/own_page.h"

#include <gtest/gtest.h>

namespace tamzo {
namespace {

constexpr const char* kPanel = "https://app.tamzo.example/app/fenwardesk?standalone=1&sv=1.0.0.11";

// Path, query, port and user name make no difference, and the host is compared without regard to
// case. A "www" prefix or a dot after the host makes it another host, and an absent address is
// never the own page.
TEST(IsOwnPage, TableOfCallers) {
  struct Case {
    const char* label;
    std::optional<std::string> address;
    bool own;
  };
  const Case cases[] = {
      {"main", "https://app.tamzo.example/app/fenwardesk?standalone=1&sv=1.0.0.11", true},
      {"main", "https://app.tamzo.example/api/sso/session?ticket=x#y", true},
      {"main", "https://app.tamzo.example:8443/", true},
      {"main", "https://APP.tamzo.example/", true},
      {"main", "https://user@app.tamzo.example/", true},
      {"main", "http://app.tamzo.example/", false},
      {"main", "https://www.tamzo.example/", false},
      {"main", "https://app.tamzo.example./", false},
      {"main", "about:blank", false},
      {"main", "app://localhost/index.html", false},
      {"main", "", false},
      {"main", std::nullopt, false},
      {"tamzo-game", "https://app.tamzo.example/", false},
      {"private-a", "https://app.tamzo.example/", false},
      {"Main", "https://app.tamzo.example/", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_own_page(c.label, c.address, kPanel), c.own)
        << c.label << " at " << c.address.value_or("(none)");
  }
  // A panel address that does not parse matches no caller.
  EXPECT_FALSE(is_own_page("main", "https://app.tamzo.example/", "not a url"));
}

}  // namespace
}  // namespace tamzo
