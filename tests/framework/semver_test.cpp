/*
 * Checks which texts parse as a semantic version, into which parts, and that a parsed version
 * prints back as the same text.
 */
#include "framework/semver.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

TEST(ParseSemver, TableOfCases) {
  struct Case {
    const char* text;
    std::optional<SemVer> expected;
  };
  // Leading zeros are refused in the core numbers and in a numeric pre-release part, yet allowed
  // in build data such as `001`. Twenty nines exceed 64 bits and are refused, not wrapped.
  const Case cases[] = {
      {"1.0.0", SemVer{1, 0, 0, "", ""}},
      {"0.10.2", SemVer{0, 10, 2, "", ""}},
      {"1.2.3-alpha.1", SemVer{1, 2, 3, "alpha.1", ""}},
      {"1.2.3+build.5", SemVer{1, 2, 3, "", "build.5"}},
      {"1.2.3-rc-1+001", SemVer{1, 2, 3, "rc-1", "001"}},
      {"1.0", std::nullopt},
      {"v1.0.0", std::nullopt},
      {"01.0.0", std::nullopt},
      {"1.0.0-01", std::nullopt},
      {"1.0.0-", std::nullopt},
      {"1.0.0+", std::nullopt},
      {"1.0.0-a..b", std::nullopt},
      {"1.0.0.0", std::nullopt},
      {"1.-1.0", std::nullopt},
      {"99999999999999999999.0.0", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_semver(c.text), c.expected) << c.text;
  }
  EXPECT_EQ(parse_semver("1.2.3-rc.1+b")->to_string(), "1.2.3-rc.1+b");
}

}  // namespace
}  // namespace fw
