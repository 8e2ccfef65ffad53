// The password rules, and what an accepted password turns into on the engine's side.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/remote/engine_commands.h"
#include "tests/remote/powershell_reader.h"
#include "tests/remote/remote_fixture.h"
#include "tests/support/recording_starter.h"

namespace tamzo::remote {
namespace {

std::string repeat(std::string_view piece, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out.append(piece);
  return out;
}

TEST(SetPassword, RulesAndTheArgumentTheEngineReceives) {
  struct Case {
    const char* name;
    std::string password;
    bool accepted;
  };
  const Case cases[] = {
      {"7 characters", "abcdefg", false},
      {"8 characters", "abcdefgh", true},
      {"8 two-byte characters (16 bytes)", repeat("\u00e9", 8), true},
      {"7 two-byte characters", repeat("\u00e9", 7), false},
      {"42 three-byte characters (126 bytes)", repeat("\u20ac", 42), true},
      {"43 three-byte characters (129 bytes)", repeat("\u20ac", 43), false},
      {"128 bytes", std::string(128, 'p'), true},
      {"129 bytes", std::string(129, 'p'), false},
      {"apostrophe", "pass'word", false},
      {"double quote", "pass\"word", false},
      {"U+2018", "pass\u2018word", false},
      {"U+2019", "pass\u2019word", false},
      {"U+201A", "pass\u201aword", false},
      {"U+201B", "pass\u201bword", false},
      {"typographic double quotes are harmless", "\u201cpass\u201d word", true},
      {"spaces", "correct horse battery", true},
      {"one trailing backslash", "password\\", true},
      {"two trailing backslashes", "password\\\\", true},
      {"backslashes inside", "pa\\ss\\\\wo rd", true},
      {"tab and dollar", "pa\tss $(whoami) `n", true},
  };
  tamzo_test::RemoteScratch scratch;
  const auto engine = scratch.engine("pf/TamzoRemoteDesktop/tamzoremotedesktop.exe", "exit 0");
  const RemoteSetting setting{std::string(tamzo_test::kRemotePanel),
                              {std::nullopt, (scratch.dir.path() / "pf").string(), std::nullopt}};
  for (const Case& c : cases) {
    scratch.forget_powershell_run();
    tamzo_test::RecordingStarter starter;
    const CommandResult result = rd_set_password(setting, c.password, starter);
    if (!c.accepted) {
      EXPECT_FALSE(result.ok()) << c.name;
      if (result.ok()) continue;
      EXPECT_EQ(result.error(), "bad password") << c.name;
      EXPECT_TRUE(starter.starts.empty()) << c.name;
      continue;
    }
    EXPECT_TRUE(result.ok()) << c.name << ": " << result.error();
    if (!result.ok()) continue;
    EXPECT_EQ(result.value(), nullptr) << c.name;
    const auto arguments = scratch.powershell_arguments();
    EXPECT_TRUE(arguments.has_value() && arguments->size() == 4) << c.name;
    if (!(arguments.has_value() && arguments->size() == 4)) continue;
    const auto start = tamzo_test::read_start_process((*arguments)[3]);
    EXPECT_TRUE(start.has_value()) << c.name << ": " << (*arguments)[3];
    if (!start.has_value()) continue;
    EXPECT_EQ(start->file_path, engine.string()) << c.name;
    EXPECT_EQ(start->rest, " -Verb RunAs -WindowStyle Hidden -Wait") << c.name;
    EXPECT_EQ(tamzo_test::engine_arguments(*start),
              (std::vector<std::string>{"--password", c.password}))
        << c.name;
  }
}

TEST(SetPassword, ChecksComeInOrder) {
  struct Case {
    const char* name;
    std::string panel;
    const char* password;
    const char* expected;
  };
  const Case cases[] = {
      {"build test before the password", "https://h/app/fenwardesk", "short",
       "not the remote-desktop app"},
      {"password before the engine search", std::string(tamzo_test::kRemotePanel), "short",
       "bad password"},
      {"engine search last", std::string(tamzo_test::kRemotePanel), "long enough",
       "engine not installed"},
  };
  tamzo_test::ScratchDir empty;
  for (const Case& c : cases) {
    const RemoteSetting setting{c.panel,
                                {empty.path() / "tamzo", empty.path().string(), std::nullopt}};
    tamzo_test::RecordingStarter starter(nullptr);
    const CommandResult result = rd_set_password(setting, c.password, starter);
    EXPECT_FALSE(result.ok()) << c.name;
    if (result.ok()) continue;
    EXPECT_EQ(result.error(), c.expected) << c.name;
    EXPECT_TRUE(starter.starts.empty()) << c.name;
  }
}

}  // namespace
}  // namespace tamzo::remote
