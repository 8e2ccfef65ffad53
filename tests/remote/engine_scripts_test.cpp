#include "src/remote/engine_scripts.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/remote/powershell_reader.h"

namespace tamzo::remote {
namespace {

TEST(PowershellSingleQuotedBody, DoublesEverySingleQuoteCharacter) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", "C:/Program Files/x.exe", "C:/Program Files/x.exe"},
      {"apostrophe", "O'Brien", "O''Brien"},
      {"right single quote", "it\u2019s", "it\u2019\u2019s"},
      {"every quote character", "'\u2018\u2019\u201a\u201b",
       "''\u2018\u2018\u2019\u2019\u201a\u201a\u201b\u201b"},
      {"neighbours of the quote range stay", "\u2017\u201c\u201d", "\u2017\u201c\u201d"},
      {"double quotes, dollars and backticks stay", "\"$(x)`n\"", "\"$(x)`n\""},
      {"truncated sequence at the end", "a\xe2\x80", "a\xe2\x80"},
  };
  for (const Case& c : cases) {
    const std::string body = powershell_single_quoted_body(c.text);
    EXPECT_EQ(body, c.expected) << c.name;
    // Read back as PowerShell would, the quoted body is the text and nothing follows it.
    const std::string script = "'" + body + "'";
    std::size_t position = 0;
    const auto value = tamzo_test::read_verbatim_string(script, position);
    EXPECT_TRUE(value.has_value()) << c.name;
    if (!value.has_value()) continue;
    EXPECT_EQ(*value, c.text) << c.name;
    EXPECT_EQ(position, script.size()) << c.name;
  }
}

TEST(EngineScripts, ExactForms) {
  EXPECT_EQ(install_service_script("/opt/O'Brien/engine/tamzoremotedesktop.exe"),
            "Start-Process -FilePath '/opt/O''Brien/engine/tamzoremotedesktop.exe' "
            "-ArgumentList '--install-service' -Verb RunAs -WindowStyle Hidden");
  EXPECT_EQ(set_password_script("/opt/e.exe", "two words\\"),
            "Start-Process -FilePath '/opt/e.exe' -ArgumentList '--password','\"two words\\\\\"' "
            "-Verb RunAs -WindowStyle Hidden -Wait");
}

}  // namespace
}  // namespace tamzo::remote
