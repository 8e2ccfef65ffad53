#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "base/white_space.h"

namespace base {
namespace {

TEST(LossyUtf8, EachIllFormedSequenceBecomesOneReplacement) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string expected;
  };
  const std::string fffd = "\xef\xbf\xbd";
  const Case cases[] = {
      {"ascii", "status ok", "status ok"},
      {"well-formed multi-byte", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
       "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
      {"lone high byte",
       "a\xff"
       "b",
       "a" + fffd + "b"},
      {"truncated three-byte sequence is one maximal subpart", "a\xe2\x82", "a" + fffd},
      {"encoded surrogate", "\xed\xa0\x80", fffd + fffd + fffd},
      {"overlong slash", "\xc0\xaf", fffd + fffd},
      {"above U+10FFFF", "\xf4\x90\x80\x80", fffd + fffd + fffd + fffd},
      {"NUL is kept", std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lossy_utf8(c.bytes), c.expected) << c.name;
    EXPECT_TRUE(is_utf8(lossy_utf8(c.bytes))) << c.name;
    EXPECT_EQ(is_utf8(c.bytes), c.bytes == c.expected) << c.name;
  }
}

TEST(TrimWhiteSpace, UnicodeWhiteSpaceAtBothEnds) {
  struct Case {
    const char* name;
    std::string text;
    std::string trimmed;
    std::string leading_trimmed;
  };
  const Case cases[] = {
      {"ascii", " \t\r\n x y \n", "x y", "x y \n"},
      {"no-break and ideographic spaces", "\xc2\xa0\xe3\x80\x80x\xe2\x80\xa8", "x",
       "x\xe2\x80\xa8"},
      {"only white space", " \n\xc2\x85 ", "", ""},
      {"ill-formed bytes are not white space", "\xff \xff", "\xff \xff", "\xff \xff"},
      {"zero-width space is not White_Space", "\xe2\x80\x8bx", "\xe2\x80\x8bx", "\xe2\x80\x8bx"},
      {"empty", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trim_white_space(c.text), c.trimmed) << c.name;
    EXPECT_EQ(trim_leading_white_space(c.text), c.leading_trimmed) << c.name;
  }
}

}  // namespace
}  // namespace base
