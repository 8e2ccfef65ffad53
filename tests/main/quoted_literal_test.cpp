#include "src/main/quoted_literal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(QuotedLiteral, ExactOutputs) {
  using namespace std::string_literals;
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {R"(a"b\c)", R"("a\"b\\c")"},
      {"\t\r\n", R"("\t\r\n")"},
      {"\0"s, R"("\0")"},
      {"\0a"s, R"("\0a")"},
      {"\0007"s, R"("\u{0}7")"},  // three-digit octal: NUL, then '7'
      {"x\0000\0"s, R"("x\u{0}0\0")"},
      {"\0\0001"s, R"("\0\u{0}1")"},
      {"\x07", R"("\u{7}")"},
      {"\x08\x0b\x0c\x1b\x7f", R"("\u{8}\u{b}\u{c}\u{1b}\u{7f}")"},
      {"\xc2\x85", R"("\u{85}")"},
      {"e\xcc\x81", R"("e\u{301}")"},
      {"\xc3\xa9", "\"\xc3\xa9\""},
      {"میزِ فنوارد", "\"میز\\u{650} فنوارد\""},
      {"a b", R"("a b")"},
      {"\xc2\xa0", R"("\u{a0}")"},
      {"\xe2\x80\xa8\xe2\x80\xa9", R"("\u{2028}\u{2029}")"},
      {"\xe2\x80\x8b\xef\xbb\xbf", R"("\u{200b}\u{feff}")"},
      {"\xe2\x80\x8c\xe2\x80\x8d", R"("\u{200c}\u{200d}")"},
      {"\xee\x80\x80", R"("\u{e000}")"},
      {"\xcd\xb8", R"("\u{378}")"},
      {"\xef\xbf\xbf\xf4\x8f\xbf\xbf", R"("\u{ffff}\u{10ffff}")"},
      {"\xe3\x80\x80", R"("\u{3000}")"},
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
      {"\xf0\x9d\x85\xa5", R"("\u{1d165}")"},
      {"\xe0\xa4\x83", "\"\xe0\xa4\x83\""},
      {"\xf3\xa0\x80\x81", R"("\u{e0001}")"},
      {"\xef\xbf\xbd", "\"\xef\xbf\xbd\""},
      {"<\\/script>'`${x}", R"("<\\/script>'`${x}")"},
      // Invalid UTF-8: one replacement per maximal invalid subsequence.
      {"\xff", R"("\u{fffd}")"},
      {"a\200b", R"("a\u{fffd}b")"},
      {"\xe2\x82", R"("\u{fffd}")"},
      {"\342\202a", R"("\u{fffd}a")"},
      {"\xed\xa0\x80", R"("\u{fffd}\u{fffd}\u{fffd}")"},
      {"\xc0\xaf", R"("\u{fffd}\u{fffd}")"},
      {"\xf4\x90\x80\x80", R"("\u{fffd}\u{fffd}\u{fffd}\u{fffd}")"},
      {"\xf0\x9f\x98", R"("\u{fffd}")"},
      {"\0\3771"s, R"("\0\u{fffd}1")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tamzo::quoted_literal(c.input), c.expected) << "input: " << c.input;
  }
}

}  // namespace
