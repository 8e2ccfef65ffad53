// The JSON reader: every text the JSON grammar allows is read, nothing else is.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shared-signin/json_reader.h"

namespace tamzo::signin {
namespace {

// Holds the JSON reader to the grammar from both sides: valid texts must be read and, for most,
// written back as expected, and broken ones must give no value. The helper puts a real NUL byte
// between two pieces, which a plain literal would be cut off at when turned into a string.
std::string nul(std::string_view before, std::string_view after) {
  return std::string(before) + '\0' + std::string(after);
}

TEST(JsonReader, ValidTexts) {
  const struct {
    std::string text;
    std::string value;  // the value written back compactly
  } cases[] = {
      {"0", "0"},
      {"-0", "0"},
      {"-12", "-12"},
      {"18446744073709551615", "18446744073709551615"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"18446744073709551616", "1.8446744073709552e+19"},
      {"-9223372036854775809", "-9.223372036854776e+18"},
      {"1.5", "1.5"},
      {"1E+2", "100.0"},
      {"2e-1", "0.2"},
      {"1e400", "null"},  // an infinity, which JSON cannot write
      {"-1e400", "null"},
      {std::string(400, '9'), "null"},
      {"1e-400", "0.0"},
      {"-0.0000e-9999999999999999999999", "-0.0"},
      {R"("\ud800")", "\"\xEF\xBF\xBD\""},
      {R"("\udc00x")", "\"\xEF\xBF\xBDx\""},
      {R"("\ud800\u0041")",
       "\"\xEF\xBF\xBD"
       "A\""},
      {R"("\ud83d\ude00")", "\"\xF0\x9F\x98\x80\""},
      {R"("\"\\\/\b\f\n\r\t\u00e9")", R"("\"\\/\b\f\n\r\té")"},
      {"\"\xF4\x8F\xBF\xBF\"", "\"\xF4\x8F\xBF\xBF\""},
      {R"({"\ud800":1})", "{\"\xEF\xBF\xBD\":1}"},
      {" \t\r\n[ true , false , null , { } , [ ] ] \t\r\n", "[true,false,null,{},[]]"},
      {R"({"a":{"b":[1,{"c":"d"}]},"e":[]})", R"({"a":{"b":[1,{"c":"d"}]},"e":[]})"},
      {std::string(200000, '[') + std::string(200000, ']'), ""},
  };
  for (const auto& c : cases) {
    const std::optional<SecretJson> value = parse_json(c.text);
    EXPECT_TRUE(value.has_value()) << testing::PrintToString(c.text.substr(0, 60));
    if (!value.has_value()) continue;
    // An empty expected text asks only that reading succeeds, as for the 200000 nested arrays.
    if (c.value.empty()) continue;
    const base::WipedString written = value->dump();
    EXPECT_EQ(std::string(written.begin(), written.end()), c.value) << c.text;
  }
}

TEST(JsonReader, TextsThatAreNotJson) {
  const std::string texts[] = {
      "",
      " ",
      nul("", ""),
      nul("{}", ""),
      nul("{}", "junk"),
      nul("", "{}"),
      nul("[1", "]"),
      nul("\"a", "b\""),
      nul("{\"a\":1}", "{\"b\":2}"),
      "\xEF\xBB\xBF{}",
      "{} x",
      "{}{}",
      "{} //",
      "\xC2\xA0{}",
      "01",
      "-",
      "+1",
      ".5",
      "1.",
      "1.e2",
      "1e",
      "1e+",
      "0x10",
      "NaN",
      "Infinity",
      "tru",
      "nul",
      "True",
      "[1,]",
      "[,1]",
      "[1 2]",
      "{,}",
      R"({"a":1,})",
      R"({"a" 1})",
      R"({a:1})",
      R"({"a":})",
      R"({1:1})",
      "['a']",
      "{",
      "[",
      "]",
      "[}",
      "{]",
      R"("abc)",
      R"("\x")",
      R"("\u12")",
      R"("\u12g4")",
      R"("\U0041")",
      "\"a\tb\"",
      "\"a\nb\"",
      "\"\x1f\"",
      "\"\xFF\"",
      "\"\xC0\xAF\"",
      "\"\xED\xA0\x80\"",
      "\"\xF4\x90\x80\x80\"",
      "\"\xE2\x82\"",
      std::string(200000, '['),
  };
  for (const std::string& text : texts) {
    // The message is cut to 60 bytes because one text is 200000 long.
    EXPECT_FALSE(parse_json(text).has_value()) << testing::PrintToString(text.substr(0, 60));
  }
}

}  // namespace
}  // namespace tamzo::signin
