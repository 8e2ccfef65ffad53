#include "src/remote/engine_status.h"

#include <gtest/gtest.h>

#include <string>

namespace tamzo::remote {
namespace {

using std::string_literals::operator""s;

TEST(EngineStatus, ReadsTheFirstObjectLine) {
  struct Case {
    const char* name;
    std::string output;
    const char* expected;
  };
  const Case cases[] = {
      {"banner before the status line",
       "Tamzo Remote Desktop 2.4\n{\"service\":true,\"id\":\"831 442 907\"}",
       R"({"installed":true,"service":true,"id":"831 442 907"})"},
      {"no line starts with a brace", "engine ready\nservice: on",
       R"({"installed":true,"id":null})"},
      {"empty output", "", R"({"installed":true,"id":null})"},
      {"service true without id adds no id", R"({"service":true})",
       R"({"installed":true,"service":true})"},
      {"service false clears id", R"({"service":false,"id":"1"})",
       R"({"installed":true,"service":false,"id":null})"},
      {"service as a string clears id", R"({"service":"true","id":"1"})",
       R"({"installed":true,"service":"true","id":null})"},
      {"service as a number clears id", R"({"service":1,"id":"1"})",
       R"({"installed":true,"service":1,"id":null})"},
      {"service null clears id", R"({"service":null,"id":"1"})",
       R"({"installed":true,"service":null,"id":null})"},
      {"installed from the engine is overridden", R"({"installed":false,"service":true,"id":7})",
       R"({"installed":true,"service":true,"id":7})"},
      {"other keys pass through",
       R"({"version":"2.4","peers":[1,{"a":null}],"service":true,"id":"x"})",
       R"({"installed":true,"version":"2.4","peers":[1,{"a":null}],"service":true,"id":"x"})"},
      {"carriage returns and indentation",
       "banner\r\n \t{\"service\":true,\"id\":\"9\"}\r\ntrailer\r\n",
       R"({"installed":true,"service":true,"id":"9"})"},
      {"unicode white space before the brace", "\xc2\xa0{\"service\":true,\"id\":\"9\"}",
       R"({"installed":true,"service":true,"id":"9"})"},
      {"only the first object line counts", "{not json\n{\"service\":true,\"id\":\"9\"}",
       R"({"installed":true,"id":null})"},
      {"text after the object", R"({"service":true,"id":"9"} extra)",
       R"({"installed":true,"id":null})"},
      {"NUL then junk after the object", "{\"service\":true,\"id\":\"9\"}\0junk"s,
       R"({"installed":true,"id":null})"},
      {"NUL inside a string", "{\"service\":true,\"id\":\"9\0\"}"s,
       R"({"installed":true,"id":null})"},
      {"NUL on an earlier line", "banner\0\n{\"service\":true,\"id\":\"9\"}"s,
       R"({"installed":true,"service":true,"id":"9"})"},
      {"brace later in a line does not count", "status {\"service\":true}\n",
       R"({"installed":true,"id":null})"},
      {"duplicate keys keep the last", R"({"service":false,"service":true,"id":"9"})",
       R"({"installed":true,"service":true,"id":"9"})"},
      {"lone surrogate escape", R"({"id":"\ud800"})", R"({"installed":true,"id":null})"},
      {"number out of range", R"({"x":1e400})", R"({"installed":true,"id":null})"},
      {"nesting too deep", "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}",
       R"({"installed":true,"id":null})"},
      {"moderate nesting is kept", R"({"a":[[[[{"b":[]}]]]]})",
       R"({"installed":true,"a":[[[[{"b":[]}]]]],"id":null})"},
      {"brackets inside strings do not nest", "{\"a\":\"" + std::string(500, '[') + "\"}", nullptr},
  };
  for (const Case& c : cases) {
    const nlohmann::json status = engine_status(c.output);
    if (c.expected == nullptr) {
      EXPECT_EQ(status["a"], std::string(500, '[')) << c.name;
      continue;
    }
    EXPECT_EQ(status, nlohmann::json::parse(c.expected)) << c.name << ": " << status.dump();
  }
}

TEST(EngineStatus, MissingEngineIsNotInstalledOnly) {
  EXPECT_EQ(engine_missing_status().dump(), R"({"installed":false})");
}

}  // namespace
}  // namespace tamzo::remote
