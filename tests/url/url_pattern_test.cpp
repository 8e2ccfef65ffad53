/*
 * Checks how UrlPattern text is read and which parsed pages it accepts. The first table feeds a
 * pattern to UrlPattern::parse and a page to url::parse, so matching sees the normalised page,
 * with a lower-case host and no default port. The other tests look at the component patterns left
 * after parsing and at texts that are refused.
 */
#include "url/url_pattern.h"

#include <gtest/gtest.h>

namespace url {
namespace {

TEST(UrlPattern, OriginPatternsMatchAnyPathQueryAndFragment) {
  struct Case {
    const char* pattern;
    const char* page;
    bool matches;
  };
  // The dot after "*" has to be present in the host, so b.c.tamzo.example matches while
  // tamzo.example and atamzo.example do not. A port left out of the pattern means the default one:
  // page port 443 is dropped by parsing and matches, 8443 stays and does not.
  const Case cases[] = {
      {"https://app.tamzo.example", "https://app.tamzo.example/", true},
      {"https://app.tamzo.example", "https://app.tamzo.example/app/x?standalone=1#f", true},
      {"https://app.tamzo.example", "https://APP.tamzo.example/x", true},
      {"https://app.tamzo.example", "https://app.tamzo.example:443/x", true},
      {"https://app.tamzo.example", "https://app.tamzo.example:8443/x", false},
      {"https://app.tamzo.example", "http://app.tamzo.example/", false},
      {"https://app.tamzo.example", "https://www.tamzo.example/", false},
      {"https://app.tamzo.example", "https://app.tamzo.example./", false},
      {"https://app.tamzo.example", "https://user:pw@app.tamzo.example/", true},
      {"https://*.tamzo.example", "https://a.tamzo.example/", true},
      {"https://*.tamzo.example", "https://b.c.tamzo.example/x", true},
      {"https://*.tamzo.example", "https://tamzo.example/", false},
      {"https://*.tamzo.example", "https://atamzo.example/", false},
      {"https://*.tamzo.example", "https://a.tamzo.example.evil/", false},
      {"https://*.tamzo.example", "wss://a.tamzo.example/", false},
      {"https://localhost:8443", "https://localhost:8443/x", true},
      {"https://localhost:8443", "https://localhost/x", false},
      {"https://h/app/*", "https://h/app/x", true},
      {"https://h/app/*", "https://h/other", false},
      {"https://h/?q=1", "https://h/?q=1", true},
      {"https://h/?q=1", "https://h/?q=2", false},
  };
  for (const Case& c : cases) {
    auto pattern = UrlPattern::parse(c.pattern);
    EXPECT_TRUE(pattern.has_value()) << c.pattern;
    // Skipping the row rather than asserting lets the remaining rows run.
    if (!pattern.has_value()) continue;
    auto page = parse(c.page);
    EXPECT_TRUE(page.has_value()) << c.page;
    if (!page.has_value()) continue;
    EXPECT_EQ(pattern->matches(*page), c.matches) << c.pattern << " / " << c.page;
  }
}

TEST(UrlPattern, EmptyComponentsBecomeWildcards) {
  auto pattern = UrlPattern::parse("https://h");
  ASSERT_TRUE(pattern.has_value());
  EXPECT_EQ(pattern->pathname().pattern(), "*");
  EXPECT_EQ(pattern->search().pattern(), "*");
  EXPECT_EQ(pattern->hash().pattern(), "*");
  // The port is the exception: it stays empty instead of turning into "*", and an explicit 443 for
  // https becomes empty too.
  EXPECT_EQ(pattern->port().pattern(), "");
  EXPECT_EQ(UrlPattern::parse("https://h/")->pathname().pattern(), "*");
  EXPECT_EQ(UrlPattern::parse("https://h:443")->port().pattern(), "");
}

TEST(UrlPattern, RefusesWhatTheSubsetDoesNotSupport) {
  for (const char* text :
       {"", "h", "://h", "https://", "https://:name.example", "https://(a|b)", "https://h:x",
        "https://u@h", "https://h/{a}?", "https://h/a+", "https://h h"}) {
    EXPECT_FALSE(UrlPattern::parse(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace url
