#include "platform/ui_language.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

TEST(UiPrimaryLanguage, Table) {
  struct Case {
    std::map<std::string, std::string> environment;
    const char* expected;
  };
  const Case cases[] = {
      {{{"LANG", "fa_IR.UTF-8"}}, "fa"},
      {{{"LANG", "fa"}}, "fa"},
      {{{"LANGUAGE", "fa:en"}, {"LANG", "en_US"}}, "fa"},
      {{{"LANGUAGE", ""}, {"LANG", "fa_IR"}}, "fa"},
      {{{"LANG", "prs_AF"}}, "prs"},
      {{{"LANG", "en_US.UTF-8"}}, "en"},
      {{{"LANG", "C.UTF-8"}}, ""},
      {{{"LANG", "C"}}, ""},
      {{{"LANG", "POSIX"}}, ""},
      {{}, ""},
      {{{"LANGUAGE", "en:fa"}, {"LANG", "fa_IR"}}, "en"},
      {{{"LC_ALL", "de_DE@euro"}, {"LC_MESSAGES", "fa_IR"}, {"LANG", "fa_IR"}}, "de"},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", "FA_IR"}, {"LANG", "en_US"}}, "fa"},
      {{{"LC_MESSAGES", "sr@latin"}}, "sr"},
      {{{"LANG", "fa.UTF-8@x_y"}}, "fa"},
      {{{"LANGUAGE", ":fa"}, {"LANG", "en_US"}}, ""},
      {{{"LANG", "_IR"}}, ""},
      {{{"LANG", "ckb_IQ:fa"}}, "ckb"},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const auto& [name, value] : c.environment) label += name + "=" + value + " ";
    const auto lookup = [&](const char* name) -> std::optional<std::string> {
      auto found = c.environment.find(name);
      if (found == c.environment.end()) return std::nullopt;
      return found->second;
    };
    EXPECT_EQ(platform::ui_primary_language(lookup), c.expected) << label;
  }
}

TEST(UiPrimaryLanguage, ReadsThisProcessEnvironment) {
  struct Case {
    const char* language;
    const char* lang;
    bool persian;
  };
  const Case cases[] = {
      {"", "fa_IR.UTF-8", true}, {"en", "fa_IR.UTF-8", false}, {"", "prs_AF", false}};
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) ::unsetenv(name);
  for (const Case& c : cases) {
    ::setenv("LANGUAGE", c.language, 1);
    ::setenv("LANG", c.lang, 1);
    EXPECT_EQ(platform::ui_language_is_persian(), c.persian) << c.language << " / " << c.lang;
  }
}

}  // namespace
