/*
 * Runs a table of pattern and text pairs through Glob, which must match the whole text, case
 * included, with '*' standing for a run of characters that may be empty.
 */
#include "url/glob.h"

#include <gtest/gtest.h>

namespace url {
namespace {

TEST(Glob, TableOfCases) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  // The text left around the stars may not overlap: "a*a" needs two separate characters, so "a"
  // fails and "aa" passes with an empty star. Order counts too, so "acb" fails "a*b*c".
  const Case cases[] = {
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "main2", false},
      {"main", "", false},
      {"private-*", "private-", true},
      {"private-*", "private-abc", true},
      {"private-*", "private", false},
      {"private-*", "xprivate-a", false},
      {"tamzo-battle-*", "tamzo-battle-x", true},
      {"tamzo-battle-*", "tamzo-game", false},
      {"*", "", true},
      {"*", "anything", true},
      {"a*a", "a", false},
      {"a*a", "aa", true},
      {"a*a", "aba", true},
      {"*-*", "-", true},
      {"a*b*c", "abbbc", true},
      {"a*b*c", "acb", false},
      {"**", "x", true},
      {"", "", true},
      {"", "x", false},
      {"x?", "xy", false},  // only '*' is special
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Glob(c.pattern).matches(c.text), c.matches) << c.pattern << " / " << c.text;
  }
}

}  // namespace
}  // namespace url
