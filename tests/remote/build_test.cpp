// In this shell's build every remote-desktop command refuses before it looks for an engine.
#include <gtest/gtest.h>

#include <string>

#include "src/remote/remote_build.h"
#include "src/remote/remote_commands.h"
#include "tests/remote/remote_fixture.h"
#include "tests/support/recording_starter.h"

namespace tamzo::remote {
namespace {

TEST(IsRemoteDesktopBuild, CaseSensitiveSubstring) {
  struct Case {
    std::string panel;
    bool expected;
  };
  const Case cases[] = {
      {std::string(tamzo_test::kRemotePanel), true},
      {"https://app.tamzo.example/app/fenwardesk?standalone=1&sv=1.0.0.11", false},
      {"app/remote-desktop", true},
      {"https://h/x/app/remote-desktop-beta", true},
      {"https://h/?next=app/remote-desktop", true},
      {"https://h/app/Remote-Desktop", false},
      {"https://h/app/remote_desktop", false},
      {"https://h/app//remote-desktop", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_remote_desktop_build(c.panel), c.expected) << c.panel;
}

TEST(ThisShell, EveryCommandAnswersNotTheRemoteDesktopApp) {
  EXPECT_FALSE(is_remote_desktop_build(built_in_panel_address()));
  // An engine is installed and PowerShell is present, yet nothing may start.
  tamzo_test::RemoteScratch scratch;
  scratch.engine("pf/TamzoRemoteDesktop/TamzoRemoteDesktop.exe", "echo '{}'");
  tamzo_test::ScopedEnv files("ProgramFiles", (scratch.dir.path() / "pf").string());
  tamzo_test::ScopedEnv w6432("ProgramW6432", (scratch.dir.path() / "pf").string());

  struct Case {
    const char* name;
    CommandResult (*run)(platform::ProcessStarter&);
  };
  const Case cases[] = {
      {"tamzo_rd_start", [](platform::ProcessStarter& p) { return tamzo_rd_start(p); }},
      {"tamzo_rd_new_password",
       [](platform::ProcessStarter& p) { return tamzo_rd_new_password(p); }},
      {"tamzo_rd_info", [](platform::ProcessStarter& p) { return tamzo_rd_info(p); }},
      {"tamzo_rd_set_password, good password",
       [](platform::ProcessStarter& p) { return tamzo_rd_set_password("a good password", p); }},
      {"tamzo_rd_set_password, bad password",
       [](platform::ProcessStarter& p) { return tamzo_rd_set_password("short", p); }},
  };
  for (const Case& c : cases) {
    tamzo_test::RecordingStarter starter(nullptr);
    const CommandResult result = c.run(starter);
    EXPECT_FALSE(result.ok()) << c.name;
    if (result.ok()) continue;
    EXPECT_EQ(result.error(), "not the remote-desktop app") << c.name;
    EXPECT_TRUE(starter.starts.empty()) << c.name;
  }
}

}  // namespace
}  // namespace tamzo::remote
