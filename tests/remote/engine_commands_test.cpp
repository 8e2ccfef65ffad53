// The remote-desktop build's commands, with stand-in engines and a stand-in PowerShell.
#include "src/remote/engine_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "tests/remote/powershell_reader.h"
#include "tests/remote/remote_fixture.h"
#include "tests/support/recording_starter.h"

namespace tamzo::remote {
namespace {

namespace fs = std::filesystem;
using tamzo_test::RecordingStarter;
using tamzo_test::RemoteScratch;

RemoteSetting remote_setting(const fs::path& program_files) {
  return {std::string(tamzo_test::kRemotePanel),
          {std::nullopt, program_files.string(), std::nullopt}};
}

CommandResult run_start(const RemoteSetting& s, platform::ProcessStarter& p) {
  return rd_start(s, p);
}
CommandResult run_set_password(const RemoteSetting& s, platform::ProcessStarter& p) {
  return rd_set_password(s, "secret words\\", p);
}
CommandResult run_new_password(const RemoteSetting& s, platform::ProcessStarter& p) {
  return rd_new_password(s, p);
}
CommandResult run_info(const RemoteSetting& s, platform::ProcessStarter& p) {
  return rd_info(s, p);
}

struct Named {
  const char* name;
  CommandResult (*run)(const RemoteSetting&, platform::ProcessStarter&);
};
constexpr Named kPowershellCommands[] = {{"rd_start", run_start},
                                         {"rd_set_password", run_set_password}};
constexpr Named kEngineCommands[] = {{"rd_new_password", run_new_password}, {"rd_info", run_info}};

TEST(PowershellRun, ArgumentsFlagAndHandlesWhateverTheExitCode) {
  for (const int exit_code : {0, 1, 255}) {
    for (const Named& command : kPowershellCommands) {
      RemoteScratch scratch(exit_code);
      scratch.engine("pf/TamzoRemoteDesktop/TamzoRemoteDesktop.exe", "exit 0");
      RecordingStarter starter;
      const CommandResult result = command.run(remote_setting(scratch.dir.path() / "pf"), starter);
      const std::string label = std::string(command.name) + " exit " + std::to_string(exit_code);
      EXPECT_TRUE(result.ok()) << label << ": " << result.error();
      if (!result.ok()) continue;
      EXPECT_EQ(result.value(), nullptr) << label;
      EXPECT_EQ(starter.starts.size(), 1u) << label;
      if (starter.starts.size() != 1u) continue;
      const platform::Command& run = starter.starts[0].command;
      EXPECT_TRUE(run.no_window) << label;
      EXPECT_EQ(run.stdin_mode, platform::Stdio::kInherit) << label;
      EXPECT_EQ(run.stdout_mode, platform::Stdio::kInherit) << label;
      EXPECT_EQ(run.stderr_mode, platform::Stdio::kInherit) << label;
      const auto arguments = scratch.powershell_arguments();
      EXPECT_TRUE(arguments.has_value()) << label;
      if (!arguments.has_value()) continue;
      EXPECT_EQ(arguments->size(), 4u) << label;
      if (arguments->size() != 4u) continue;
      EXPECT_EQ((std::vector<std::string>(arguments->begin(), arguments->begin() + 3)),
                (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-Command"}))
          << label;
      EXPECT_EQ(run.argv[0], "powershell") << label;
      EXPECT_EQ(run.argv[4], (*arguments)[3]) << label;
    }
  }
}

TEST(PowershellRun, MissingPowershellAnswersTheSystemError) {
  for (const Named& command : kPowershellCommands) {
    RemoteScratch scratch;
    scratch.engine("pf/TamzoRemoteDesktop/TamzoRemoteDesktop.exe", "exit 0");
    tamzo_test::ScopedEnv path("PATH", (scratch.dir.path() / "pf").string());
    RecordingStarter starter;
    const CommandResult result = command.run(remote_setting(scratch.dir.path() / "pf"), starter);
    EXPECT_FALSE(result.ok()) << command.name;
    if (result.ok()) continue;
    EXPECT_EQ(result.error(), "No such file or directory") << command.name;
  }
}

TEST(EngineScript, PathsWithQuotesReachStartProcessUnchanged) {
  struct Case {
    const char* name;
    std::string folder;
  };
  const Case cases[] = {
      {"space", "Program Files"},
      {"apostrophe", "O'Brien's Files"},
      {"right single quote", "Tamzo\u2019s Files"},
      {"every single-quote character", "a'\u2018\u2019\u201a\u201b'z"},
      {"ends with an apostrophe", "quote'"},
      {"would end the string and run a command", "x'; Remove-Item -Recurse C:\\; '"},
      {"typographic ones after an apostrophe", "x'\u2019; calc; \u2018"},
      {"expansions stay literal", "$(calc) `n ${env:x}"},
      {"double quotes", "say \"hi\" \u201chi\u201d"},
  };
  for (const Case& c : cases) {
    for (const Named& command : kPowershellCommands) {
      RemoteScratch scratch;
      const fs::path engine =
          scratch.engine(c.folder + "/TamzoRemoteDesktop/TamzoRemoteDesktop.exe", "exit 0");
      RecordingStarter starter;
      const std::string label = std::string(c.name) + " / " + command.name;
      const CommandResult result =
          command.run(remote_setting(scratch.dir.path() / c.folder), starter);
      EXPECT_TRUE(result.ok()) << label << ": " << result.error();
      if (!result.ok()) continue;
      const auto arguments = scratch.powershell_arguments();
      EXPECT_TRUE(arguments.has_value() && arguments->size() == 4) << label;
      if (!(arguments.has_value() && arguments->size() == 4)) continue;
      const auto start = tamzo_test::read_start_process((*arguments)[3]);
      EXPECT_TRUE(start.has_value()) << label << ": " << (*arguments)[3];
      if (!start.has_value()) continue;
      EXPECT_EQ(start->file_path, engine.string()) << label;
      EXPECT_EQ(start->rest.substr(0, 32), " -Verb RunAs -WindowStyle Hidden") << label;
    }
  }
}

TEST(EngineScript, IllFormedPathIsWrittenAsLossyText) {
  RemoteScratch scratch;
  const fs::path engine =
      scratch.engine("caf\xff/TamzoRemoteDesktop/TamzoRemoteDesktop.exe", "exit 0");
  RecordingStarter starter;
  ASSERT_TRUE(rd_start(remote_setting(scratch.dir.path() / "caf\xff"), starter).ok());
  const auto arguments = scratch.powershell_arguments();
  ASSERT_TRUE(arguments.has_value() && arguments->size() == 4);
  const auto start = tamzo_test::read_start_process((*arguments)[3]);
  ASSERT_TRUE(start.has_value());
  EXPECT_EQ(start->file_path, base::lossy_utf8(engine.string()));
  EXPECT_NE(start->file_path.find("caf\xef\xbf\xbd/"), std::string::npos);
}

TEST(EngineRun, OutputAnswersAndArguments) {
  struct Case {
    const char* name;
    const char* body;  // the stand-in engine's shell script
    const char* info;  // what rd_info answers (JSON)
  };
  const Case cases[] = {
      {"banner, noise on standard error and a failure code",
       "echo 'Tamzo Remote Desktop 2.4'; echo 'warning: stale' >&2\n"
       "echo '{\"service\":true,\"id\":\"831 442 907\"}'; exit 3",
       R"({"installed":true,"service":true,"id":"831 442 907"})"},
      {"white space around the output",
       "printf '\\n\\n  {\"service\":false,\"id\":\"1\"}  \\r\\n\\n'",
       R"({"installed":true,"service":false,"id":null})"},
      {"ill-formed UTF-8 becomes U+FFFD", "printf '{\"service\":true,\"id\":\"a\\377b\"}\\n'",
       R"({"installed":true,"service":true,"id":"a\ufffdb"})"},
      {"standard input is the null device", "cat; echo '{\"service\":true,\"id\":\"2\"}'",
       R"({"installed":true,"service":true,"id":"2"})"},
      {"killed after printing", "echo '{\"service\":true,\"id\":\"3\"}'; kill -9 $$",
       R"({"installed":true,"service":true,"id":"3"})"},
      {"prints nothing", "exit 0", R"({"installed":true,"id":null})"},
  };
  for (const Case& c : cases) {
    RemoteScratch scratch;
    const fs::path arguments_file = scratch.dir.path() / "engine.args";
    const fs::path engine = scratch.engine(
        "pf/TamzoRemoteDesktop/tamzoremotedesktop.exe",
        "printf '%s\\0' \"$0\" \"$@\" >'" + arguments_file.string() + "'\n" + c.body);
    const RemoteSetting setting = remote_setting(scratch.dir.path() / "pf");
    for (const Named& command : kEngineCommands) {
      const std::string label = std::string(c.name) + " / " + command.name;
      fs::remove(arguments_file);
      RecordingStarter starter;
      const CommandResult result = command.run(setting, starter);
      EXPECT_TRUE(result.ok()) << label << ": " << result.error();
      if (!result.ok()) continue;
      const bool info = command.run == run_info;
      EXPECT_EQ(result.value(), info ? nlohmann::json::parse(c.info) : nlohmann::json(nullptr))
          << label << ": " << result.value().dump();
      const std::string expected_switch = info ? "--tamzo-info" : "--tamzo-new-password";
      EXPECT_EQ(tamzo_test::split_nul(tamzo_test::read_file(arguments_file)),
                (std::vector<std::string>{engine.string(), expected_switch}))
          << label;
      EXPECT_EQ(starter.starts.size(), 1u) << label;
      if (starter.starts.size() != 1u) continue;
      EXPECT_TRUE(starter.starts[0].command.no_window) << label;
      EXPECT_EQ(starter.starts[0].command.stdin_mode, platform::Stdio::kNull) << label;
      EXPECT_EQ(scratch.powershell_arguments(), std::nullopt) << label;
    }
  }
}

TEST(EngineRun, EngineThatCannotStartAnswersTheSystemError) {
  struct Case {
    const char* name;
    const char* content;
    mode_t mode;
    const char* error;
  };
  const Case cases[] = {
      {"not executable", "#!/bin/sh\necho '{}'\n", 0644, "Permission denied"},
      {"missing interpreter", "#!/nonexistent/sh\n", 0755, "No such file or directory"},
  };
  for (const Case& c : cases) {
    RemoteScratch scratch;
    scratch.dir.write("pf/TamzoRemoteDesktop/TamzoRemoteDesktop.exe", c.content, c.mode);
    for (const Named& command : kEngineCommands) {
      RecordingStarter starter;
      const CommandResult result = command.run(remote_setting(scratch.dir.path() / "pf"), starter);
      EXPECT_FALSE(result.ok()) << c.name << " / " << command.name;
      if (result.ok()) continue;
      EXPECT_EQ(result.error(), c.error) << c.name << " / " << command.name;
    }
  }
}

TEST(NoEngine, EngineNotInstalledOrNotInstalledStatus) {
  RemoteScratch scratch;
  const RemoteSetting setting{std::string(tamzo_test::kRemotePanel),
                              {scratch.dir.path() / "tamzo", (scratch.dir.path() / "pf").string(),
                               (scratch.dir.path() / "pw").string()}};
  for (const Named& command : kPowershellCommands) {
    RecordingStarter starter(nullptr);
    const CommandResult result = command.run(setting, starter);
    EXPECT_FALSE(result.ok()) << command.name;
    if (result.ok()) continue;
    EXPECT_EQ(result.error(), "engine not installed") << command.name;
    EXPECT_TRUE(starter.starts.empty()) << command.name;
  }
  RecordingStarter starter(nullptr);
  const CommandResult new_password = rd_new_password(setting, starter);
  ASSERT_FALSE(new_password.ok());
  EXPECT_EQ(new_password.error(), "engine not installed");
  const CommandResult info = rd_info(setting, starter);
  ASSERT_TRUE(info.ok()) << info.error();
  EXPECT_EQ(info.value().dump(), R"({"installed":false})");
  EXPECT_TRUE(starter.starts.empty());
}

TEST(EnginePlacesOfThisProcess, FindsAnEngineOnlyUnderProgramW6432) {
  RemoteScratch scratch;
  scratch.engine("pw/TamzoRemoteDesktop/TamzoRemoteDesktop.exe",
                 "echo '{\"service\":true,\"id\":\"64\"}'");
  fs::create_directories(scratch.dir.path() / "pf");
  tamzo_test::ScopedEnv files("ProgramFiles", (scratch.dir.path() / "pf").string());
  tamzo_test::ScopedEnv w6432("ProgramW6432", (scratch.dir.path() / "pw").string());
  const RemoteSetting setting{std::string(tamzo_test::kRemotePanel),
                              engine_places_of_this_process()};
  RecordingStarter starter;
  const CommandResult info = rd_info(setting, starter);
  ASSERT_TRUE(info.ok()) << info.error();
  EXPECT_EQ(info.value(), nlohmann::json::parse(R"({"installed":true,"service":true,"id":"64"})"));
}

}  // namespace
}  // namespace tamzo::remote
