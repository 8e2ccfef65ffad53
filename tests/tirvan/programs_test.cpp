#include "src/tirvan/installed_programs.h"
#include "src/tirvan/program_commands.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/recording_starter.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::Command;
using platform::Stdio;
using tamzo::CommandResult;
using tamzo::InstalledProgram;
using tamzo_test::read_file;

// The script exactly as PowerShell must receive it.
constexpr std::string_view kScript =
    R"([Console]::OutputEncoding=[Text.Encoding]::UTF8; $r=@(); foreach($p in 'HKLM:\Software)"
    R"(\Microsoft\Windows\CurrentVersion\Uninstall\*','HKLM:\Software\WOW6432Node\Microsoft)"
    R"(\Windows\CurrentVersion\Uninstall\*','HKCU:\Software\Microsoft\Windows\CurrentVersion)"
    R"(\Uninstall\*'){ Get-ItemProperty $p -ErrorAction SilentlyContinue | Where-Object { )"
    R"(([string]$_.Publisher + ' ' + [string]$_.PSChildName) -match 'تامزو|tamzo' } | )"
    R"(ForEach-Object { $r += [pscustomobject]@{key=[string]$_.PSChildName;)"
    R"(name=[string]$_.DisplayName;version=[string]$_.DisplayVersion;)"
    R"(location=[string]$_.InstallLocation;icon=[string]$_.DisplayIcon} } }; )"
    R"(ConvertTo-Json -InputObject @($r) -Compress)";

// ---- helpers ----

std::string repeat(std::string_view piece, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

using tamzo_test::ScopedEnv;

// Puts success and failure into one text, so that a single comparison covers both and a mismatch
// prints the error.
std::string describe(const CommandResult& result) {
  return result ? result->dump() : "error: " + result.error();
}

// The log of the stand-ins once it holds `count` records of `program` (bounded wait: a
// detached start is not waited for).
std::string wait_for_records(const fs::path& log, std::string_view program, std::size_t count) {
  // The line feed is part of the mark, so a longer program name that starts the same is not
  // counted.
  const std::string mark = "---- " + std::string(program) + "\n";
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (true) {
    const std::string text = read_file(log);
    std::size_t found = 0;
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
      ++found;
    }
    // On a timeout the text so far is returned, not an error; the caller's comparison is what
    // fails.
    if (found >= count || std::chrono::steady_clock::now() > give_up) return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Processes of process group `group` that are still running (zombies have ended).
std::vector<int> live_members(int group) {
  std::vector<int> members;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    // Entries of /proc that are processes have names made of digits alone.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process may end between the listing and this read; the text is then empty, has no
    // parenthesis and is skipped.
    const std::string stat = read_file(entry.path() / "stat");
    // The program name stands in parentheses and may itself hold spaces or a `)`, so the fields
    // are counted from the last one. `42 (a) b) S 1 42` leaves ` S 1 42`: state S, parent 1, group
    // 42.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    char state = 0;
    int parent = 0;
    int process_group = 0;
    if (!(fields >> state >> parent >> process_group)) continue;
    // A zombie keeps its entry until its parent collects it, so counting it would make a killed
    // group look alive.
    if (process_group == group && state != 'Z' && state != 'X') members.push_back(std::stoi(name));
  }
  return members;
}

// True once nothing of group `group` runs (bounded wait: SIGKILL takes effect shortly after).
// What is left after the wait is killed, so that a failing run leaves nothing behind.
bool group_ended(int group) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!live_members(group).empty()) {
    // The negative number in the kill below addresses the whole group rather than one process.
    if (std::chrono::steady_clock::now() > give_up) {
      ::kill(-group, SIGKILL);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The process id that a child wrote to `file` (with a line feed after it), or -1.
int read_pid(const fs::path& file) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::string text;
  // Without waiting for the line feed, a half-written `12` of `1234` could be taken for the id.
  while (!(text = read_file(file)).ends_with('\n')) {
    if (std::chrono::steady_clock::now() > give_up) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return std::stoi(text);
}

// Uses the program's own JSON conversion, so the test input has the field names that the code
// under test uses.
std::string record_text(const InstalledProgram& program) { return json(program).dump(); }

// ---- the PowerShell query ----

class InstalledTest : public ::testing::Test {
 protected:
  // Must stay before `log`, whose initializer reads its path; members are set up in the order they
  // are declared.
  tamzo_test::ScratchDir dir;
  tamzo_test::ScopedEnv on_path = tamzo_test::path_first(TAMZO_STAND_INS_DIR);
  ScopedEnv log{"TAMZO_STANDIN_LOG", (dir.path() / "stand-ins.log").string()};

  // What list_installed_tamzo_apps answers when the stand-in prints `output`.
  json answer_for(std::string_view output, const tamzo::InstalledQueryLimits& limits = {}) {
    // The output goes through a file because an environment value ends at its first NUL byte, and
    // some cases print one.
    const fs::path file = dir.write("output.bin", output);
    ScopedEnv print("TAMZO_STANDIN_POWERSHELL_OUTPUT_FILE", file.string());
    return tamzo::list_installed_tamzo_apps(platform::system_process_starter(), limits);
  }
};

TEST_F(InstalledTest, RunsPowerShellWithTheScriptHiddenAndBounded) {
  ScopedEnv print("TAMZO_STANDIN_POWERSHELL_OUTPUT", "[]");
  tamzo_test::RecordingStarter starter;
  const CommandResult answer = tamzo::tamzo_tirvan_installed(starter);
  EXPECT_EQ(describe(answer), "[]");

  const std::vector<std::string> arguments = {"-NoProfile",       "-NonInteractive",
                                              "-ExecutionPolicy", "Bypass",
                                              "-Command",         std::string(kScript)};
  std::string expected_call = "capture [powershell]";
  std::string expected_log;
  for (const std::string& argument : arguments) {
    expected_call += " [" + argument + "]";
    expected_log += argument + "\n";
  }
  // These are the limits in force when the caller gives none: one minute, and 8 MiB (8 * 1024 *
  // 1024 = 8388608 bytes). The error stream is discarded, so messages there cannot mix with the
  // JSON.
  expected_call += " no-window in=default out=default err=null time=60000ms output=8388608";
  EXPECT_EQ(starter.lines(), std::vector<std::string>{expected_call});
  EXPECT_EQ(read_file(dir.path() / "stand-ins.log"), expected_log + "---- powershell\n");
}

struct OutputCase {
  const char* name;
  std::string output;
  std::string expected;  // JSON
};

std::vector<OutputCase> output_cases() {
  // The same program before and after the location is filled: from `"C:\Program Files\Tamzo
  // Games\games.exe",0` the quotes, the `,0` and the file name go, which leaves the folder.
  const InstalledProgram games{"TamzoGames", "Tamzo Games", "1.2.0", "",
                               R"("C:\Program Files\Tamzo Games\games.exe",0)"};
  const InstalledProgram games_filled{"TamzoGames", "Tamzo Games", "1.2.0",
                                      R"(C:\Program Files\Tamzo Games)",
                                      R"("C:\Program Files\Tamzo Games\games.exe",0)"};
  const InstalledProgram chat{"{7D2F-11}", "تامزو چت", "3.0", R"(D:\Tamzo\Chat)",
                              R"(D:\Tamzo\Chat\chat.exe)"};
  const InstalledProgram no_icon{"tamzo-tool", "Tool", "", "", ""};
  const std::string bom = "\xEF\xBB\xBF";
  // Built by count, since a string made from a literal would stop at the NUL and be empty.
  const std::string nul(1, '\0');
  const std::string games_text = record_text(games);
  const std::string chat_text = record_text(chat);
  const std::string both = "[" + games_text + "," + chat_text + "]";
  const std::string both_filled = "[" + record_text(games_filled) + "," + chat_text + "]";
  // Arrays and objects nest 128 deep at most.
  const std::string deep_ok = std::string(128, '[') + std::string(128, ']');
  // One level more than is accepted; the pair of cases fixes the limit from both sides.
  const std::string deep_bad = std::string(129, '[') + std::string(129, ']');
  // Whatever cannot be read as one JSON array or object yields the empty list, not an error. For
  // broken UTF-8, the cut-off sequence E2 82 becomes one replacement character, while the three
  // bytes ED A0 80, an encoded surrogate, become three. A stray FF before `[]` makes the whole
  // text unreadable as JSON, so that case is empty too.
  return {
      {"no program of the maker", "[]", "[]"},
      {"nothing printed", "", "[]"},
      {"records in order, icon fills a missing location", both, both_filled},
      {"a program listed twice", "[" + chat_text + "," + chat_text + "]",
       "[" + chat_text + "," + chat_text + "]"},
      {"one byte-order mark", bom + both, both_filled},
      {"byte-order marks and blank lines", bom + bom + bom + "\r\n\r\n" + both + "\r\n\r\n",
       both_filled},
      {"Unicode white space around", "\u3000\u00A0\n" + chat_text + "\u2028\u0085",
       "[" + chat_text + "]"},
      {"a byte-order mark after white space", " " + bom + "[]", "[]"},
      {"a single object", bom + games_text + "\r\n", "[" + record_text(games_filled) + "]"},
      {"record without icon", "[" + record_text(no_icon) + "]", "[" + record_text(no_icon) + "]"},
      {"other elements pass unchanged", "[1,\"x\",null,[]," + games_text + "]",
       "[1,\"x\",null,[]," + record_text(games_filled) + "]"},
      {"invalid UTF-8 becomes U+FFFD",
       "[{\"key\":\"a\xFF\xC3(b\",\"name\":\"\xE2\x82\",\"location\":\"x\xED\xA0\x80\"}]",
       R"([{"key":"a\ufffd\ufffd(b","name":"\ufffd","location":"x\ufffd\ufffd\ufffd"}])"},
      {"invalid UTF-8 outside the value", "\xFF[]", "[]"},
      {"a string", "\"tamzo\"", "[]"},
      {"a number", "42", "[]"},
      {"null", "null", "[]"},
      {"an error message", "Get-ItemProperty : Access is denied.\r\n", "[]"},
      {"text after the value", "[] []", "[]"},
      {"truncated", both.substr(0, both.size() / 2), "[]"},
      {"a NUL, then junk", both + nul + "junk", "[]"},
      {"a NUL after the value", both + nul, "[]"},
      {"deep but allowed nesting", deep_ok, deep_ok},
      {"nesting too deep", deep_bad, "[]"},
  };
}

TEST_F(InstalledTest, CleansAndReadsTheOutput) {
  for (const OutputCase& c : output_cases()) {
    EXPECT_EQ(answer_for(c.output).dump(), json::parse(c.expected).dump()) << c.name;
  }
}

TEST_F(InstalledTest, AnswersTheEmptyListWhenPowerShellFailsOrRunsAway) {
  const std::string pid_file = (dir.path() / "powershell.pid").string();
  ScopedEnv report_pid("TAMZO_STANDIN_POWERSHELL_PID_FILE", pid_file);
  const std::string one = "[" + record_text({"Tamzo", "Tamzo", "1", "C:\\T", "C:\\T\\t.exe"}) + "]";
  // One second instead of the default minute, so that the case that never ends is over soon; the
  // output cap is the default one.
  const tamzo::InstalledQueryLimits quick{std::chrono::milliseconds(1000), std::size_t{8} << 20};
  struct Case {
    const char* name;
    std::optional<std::string> junk;
    bool hang;
    tamzo::InstalledQueryLimits limits;
    std::size_t expected_records;
  };
  const Case cases[] = {
      {"failing exit code, output still read", std::nullopt, false, {}, 1},
      {"megabytes of junk", "20000000", false, {}, 0},
      {"junk without end", "endless", false, {}, 0},
      {"never ends", std::nullopt, true, quick, 0},
  };
  // The process id file is deleted before each run; otherwise read_pid could return the group of
  // the run before, which has already ended.
  for (const Case& c : cases) {
    ::unlink(pid_file.c_str());
    ScopedEnv exit_code("TAMZO_STANDIN_POWERSHELL_EXIT", "1");
    ScopedEnv junk("TAMZO_STANDIN_POWERSHELL_JUNK", c.junk);
    ScopedEnv hang("TAMZO_STANDIN_POWERSHELL_HANG",
                   c.hang ? std::optional<std::string>("1") : std::nullopt);
    // The call returns only after the run is over or stopped, so the group can be examined right
    // after it.
    const json answer = answer_for(c.junk ? "" : one, c.limits);
    EXPECT_TRUE(answer.is_array()) << c.name;
    EXPECT_EQ(answer.size(), c.expected_records) << c.name;
    // The child's process id serves as its group id, which holds because the child is started as
    // the leader of a group of its own.
    const int group = read_pid(pid_file);
    EXPECT_GT(group, 0) << c.name;
    // With -1 no process would match and group_ended would succeed without having checked
    // anything.
    if (group > 0) {
      EXPECT_TRUE(group_ended(group)) << c.name << ": " << live_members(group).size();
    }
  }
}

TEST_F(InstalledTest, ReadsLargeOutputBelowTheCap) {
  // The name alone takes 7 * 1024 * 1024 = 7340032 bytes, so the record stays under the cap of
  // 8388608 but is far larger than one pipe read.
  InstalledProgram big{"Tamzo", std::string(std::size_t{7} << 20, 'n'), "1", "", "C:\\T\\t.exe"};
  const json answer = answer_for("[" + record_text(big) + "]");
  // Fatal, because reading element 0 of an empty array is not allowed.
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_EQ(answer[0]["name"].get<std::string>().size(), big.name.size());
  EXPECT_EQ(answer[0]["location"], "C:\\T");
}

TEST_F(InstalledTest, AnswersTheEmptyListWithoutPowerShell) {
  ScopedEnv path("PATH", dir.path().string());
  EXPECT_EQ(describe(tamzo::tamzo_tirvan_installed(platform::system_process_starter())), "[]");
}

// ---- the location from the icon ----

struct IconCase {
  const char* value;     // JSON
  const char* expected;  // JSON
};

// The texts are JSON inside raw strings, so `C:\\Apps` stands for `C:\Apps`. A root keeps its
// separator: `C:\tool.exe` gives `C:\`, while `C:tool.exe` gives `C:`. A trailing separator is not
// a component: `C:\Apps\Tamzo\` gives `C:\Apps`. An added empty location differs from none at all:
// `tool.exe` adds `"location":""`, but an icon without a parent leaves the object as it was.
constexpr IconCase kIconCases[] = {
    // The icon's folder fills an empty, missing or non-string location.
    {R"({"location":"","icon":"C:\\Apps\\Tamzo\\tool.exe,0"})",
     R"({"location":"C:\\Apps\\Tamzo","icon":"C:\\Apps\\Tamzo\\tool.exe,0"})"},
    {R"({"icon":"\"C:\\Program Files\\Tamzo App\\app.exe\",0"})",
     R"({"location":"C:\\Program Files\\Tamzo App",)"
     R"("icon":"\"C:\\Program Files\\Tamzo App\\app.exe\",0"})"},
    {R"({"location":null,"icon":"\"\"C:\\Apps\\x.exe\"\""})",
     R"({"location":"C:\\Apps","icon":"\"\"C:\\Apps\\x.exe\"\""})"},
    {R"({"location":7,"icon":"C:/Apps/Tamzo/tool.exe"})",
     R"({"location":"C:/Apps/Tamzo","icon":"C:/Apps/Tamzo/tool.exe"})"},
    {R"({"icon":"C:\\Apps/Tamzo\\\\tool.exe,1,2"})",
     R"({"location":"C:\\Apps/Tamzo","icon":"C:\\Apps/Tamzo\\\\tool.exe,1,2"})"},
    {R"({"icon":"C:\\Apps\\.\\tool.exe"})",
     R"({"location":"C:\\Apps","icon":"C:\\Apps\\.\\tool.exe"})"},
    {R"({"icon":"C:\\Apps\\Tamzo\\"})", R"({"location":"C:\\Apps","icon":"C:\\Apps\\Tamzo\\"})"},
    {R"({"icon":"C:\\tool.exe"})", R"({"location":"C:\\","icon":"C:\\tool.exe"})"},
    {R"({"icon":"C:tool.exe"})", R"({"location":"C:","icon":"C:tool.exe"})"},
    {R"({"icon":"\\Tamzo\\tool.exe"})", R"({"location":"\\Tamzo","icon":"\\Tamzo\\tool.exe"})"},
    {R"({"icon":"\\\\server\\share\\Tamzo\\app.exe"})",
     R"({"location":"\\\\server\\share\\Tamzo","icon":"\\\\server\\share\\Tamzo\\app.exe"})"},
    {R"({"icon":"//server/share/app.exe"})",
     R"({"location":"//server/share/","icon":"//server/share/app.exe"})"},
    {R"({"icon":"\\\\?\\C:\\Tamzo\\app.exe"})",
     R"({"location":"\\\\?\\C:\\Tamzo","icon":"\\\\?\\C:\\Tamzo\\app.exe"})"},
    {R"({"icon":"C:\\برنامه‌ها\\تامزو\\app.exe"})",
     R"({"location":"C:\\برنامه‌ها\\تامزو",)"
     R"("icon":"C:\\برنامه‌ها\\تامزو\\app.exe"})"},
    // A single relative component has the empty parent.
    {R"({"icon":"tool.exe"})", R"({"location":"","icon":"tool.exe"})"},
    {R"({"location":"","icon":"\"tool.exe\",0"})", R"({"location":"","icon":"\"tool.exe\",0"})"},
    // Only the leading quote goes when a comma follows the closing one.
    {R"({"icon":"\"C:\\\",0"})", R"({"location":"C:\\","icon":"\"C:\\\",0"})"},
    {R"({"icon":"Tamzo\\tool.exe"})", R"({"location":"Tamzo","icon":"Tamzo\\tool.exe"})"},
    {R"({"icon":".\\tool.exe"})", R"({"location":".","icon":".\\tool.exe"})"},
    // No parent: empty, a root, a drive, a share.
    {R"({"location":"","icon":""})", R"({"location":"","icon":""})"},
    {R"({"icon":""})", R"({"icon":""})"},
    {R"({"icon":"\"\""})", R"({"icon":"\"\""})"},
    {R"({"icon":",0"})", R"({"icon":",0"})"},
    {R"({"icon":"C:\\"})", R"({"icon":"C:\\"})"},
    {R"({"icon":"C:"})", R"({"icon":"C:"})"},
    {R"({"icon":"\\"})", R"({"icon":"\\"})"},
    {R"({"icon":"\\\\server\\share"})", R"({"icon":"\\\\server\\share"})"},
    // A non-empty location stays; so does anything without a string icon.
    {R"({"location":"D:\\Kept","icon":"C:\\Apps\\x.exe"})",
     R"({"location":"D:\\Kept","icon":"C:\\Apps\\x.exe"})"},
    {R"({"location":"","icon":5})", R"({"location":"","icon":5})"},
    {R"({"location":""})", R"({"location":""})"},
    {R"(["C:\\Apps\\x.exe"])", R"(["C:\\Apps\\x.exe"])"},
    {R"("C:\\Apps\\x.exe")", R"("C:\\Apps\\x.exe")"},
};

TEST(FillLocationFromIcon, Cases) {
  for (const IconCase& c : kIconCases) {
    // Compares values, not text, so the order of the keys does not matter.
    EXPECT_EQ(tamzo::fill_location_from_icon(json::parse(c.value)), json::parse(c.expected))
        << c.value;
  }
}

// ---- limits of a captured run ----

TEST(CaptureLimits, KillTheWholeGroupAndAnswerAnError) {
  tamzo_test::ScratchDir dir;
  const fs::path pid_file = dir.path() / "child.pid";
  struct Case {
    const char* name;
    std::string body;
    // Empty means that the command is given no limit of this kind.
    std::optional<int> time_ms;
    std::optional<std::size_t> output;
    std::string expected;  // the output and exit code, or "error: ..."
  };
  // Five bytes under a limit of 5 pass and six fail, so the limit itself is allowed. The last two
  // cases separate the end of the output from the end of the child: closing the output does not
  // end the wait, and a grandchild that holds the output open keeps the run going after the child
  // has exited, until the time limit.
  const Case cases[] = {
      {"within both limits", "printf ok; exit 3", 10'000, 100, "ok 3"},
      {"output at the limit", "printf 12345", std::nullopt, 5, "12345 0"},
      {"output past the limit", "printf 123456", std::nullopt, 5, "error: output limit reached"},
      {"output without end", "yes", 10'000, 100'000, "error: output limit reached"},
      {"never ends", "sleep 3600", 2000, std::nullopt, "error: time limit reached"},
      {"closes its output and stays", "exec >&-; sleep 3600", 2000, std::nullopt,
       "error: time limit reached"},
      {"a grandchild keeps the output open", "sleep 3600 & printf started", 2000, 100,
       "error: time limit reached"},
  };
  for (const Case& c : cases) {
    ::unlink(pid_file.c_str());
    // The script first writes its own process id, `$$`, with a line feed, so the id is on disk
    // before the body can be stopped by a limit.
    const fs::path program =
        dir.write_program("child", "echo $$ >'" + pid_file.string() + "'\n" + c.body);
    Command command{{program.string()}};
    if (c.time_ms) command.time_limit = std::chrono::milliseconds(*c.time_ms);
    command.output_limit = c.output;
    const auto run = platform::system_process_starter().run_capture_stdout(command);
    // Output and exit code share one text, so `ok 3` also shows that a non-zero exit code is a
    // result and not an error.
    const std::string got =
        run ? run->standard_output + " " + std::to_string(run->exit_code) : "error: " + run.error();
    EXPECT_EQ(got, c.expected) << c.name;
    const int group = read_pid(pid_file);
    EXPECT_GT(group, 0) << c.name;
    if (group > 0) {
      // For the grandchild case this is the real check: the child is gone by itself, and only
      // killing the whole group ends the `sleep`.
      EXPECT_TRUE(group_ended(group)) << c.name;
    }
  }
}

// ---- launch ----

class LaunchTest : public ::testing::Test {
 protected:
  tamzo_test::ScratchDir root;
  tamzo_test::ScopedEnv on_path = tamzo_test::path_first(TAMZO_STAND_INS_DIR);
  // A second folder, so that the logs do not show up among the entries of `root`.
  tamzo_test::ScratchDir logs;
  std::size_t runs = 0;

  void SetUp() override {
    // The launch rules look for the name in the path. If the scratch folder's own path held it,
    // `ROOT/other/app.exe` would be accepted and the refusals would test nothing.
    ASSERT_EQ(root.path().string().find("tamzo"), std::string::npos) << root.path();
  }

  // Launches `path` (ROOT in it stands for the root folder) and describes the answer and
  // what explorer.exe received: "null explorer.exe [argument]" or "error: ...".
  std::string launch(std::string path) {
    // The search starts again from the front after each replacement, so the root's path must not
    // hold the word ROOT itself.
    for (std::size_t at; (at = path.find("ROOT")) != std::string::npos;) {
      path.replace(at, 4, root.path().string());
    }
    // A fresh log for each launch; in a shared one the record of an earlier launch would satisfy
    // the wait at once.
    const fs::path log = logs.path() / ("run-" + std::to_string(++runs) + ".log");
    ScopedEnv use_log("TAMZO_STANDIN_LOG", log.string());
    tamzo_test::RecordingStarter starter;
    const CommandResult answer = tamzo::tamzo_tirvan_launch(path, starter);
    std::string seen = describe(answer);
    const std::vector<std::string> calls = starter.lines();
    if (!answer) {
      // Tells a refusal before any start from a start that was tried and failed.
      if (!calls.empty()) seen += " after " + calls[0];
      return seen;
    }
    // From here on, each departure from the expected course returns a different text, so the
    // caller's comparison fails and shows what happened.
    if (calls.size() != 1) return seen + " with " + std::to_string(calls.size());
    const std::string prefix = "detached [explorer.exe] [";
    const std::string suffix = "] in=default out=default err=default";
    const std::string& call = calls[0];
    if (!call.starts_with(prefix) || !call.ends_with(suffix)) return seen + " by " + call;
    const std::string argument =
        call.substr(prefix.size(), call.size() - prefix.size() - suffix.size());
    // A detached start returns before the program has written its log, hence the wait.
    const std::string record = wait_for_records(log, "explorer.exe", 1);
    // Compares the whole record, so a path with a space that arrived as two arguments would be
    // noticed.
    if (record != argument + "\n---- explorer.exe\n") return seen + " logged " + record;
    std::string shown = argument;
    // The scratch folder's name differs from run to run; putting ROOT back lets the tables hold
    // fixed text.
    if (shown.starts_with(root.path().string()))
      shown.replace(0, root.path().string().size(), "ROOT");
    return seen + " explorer.exe [" + shown + "]";
  }
};

struct LaunchCase {
  std::string path;
  std::string expected;
};

TEST_F(LaunchTest, PathRules) {
  root.write("Tamzo App/app.exe", "x");
  root.write("other/readme.txt", "x");
  root.write("other/app.exe", "x");
  root.write("tamzo-setup-files/readme.txt", "x");
  root.write("TAMZO-Upper/App.exe", "x");
  root.write("تامزو/برنامه.exe", "x");
  root.write("tamzo-games/unins000.exe", "x");
  root.write("tamzo-games/Updater.exe", "x");
  root.write("tamzo-games/app.exe", "x");
  // Made to show the order of choice: by bytes, capitals come before small letters, so `Setup.exe`
  // precedes `Zeta.EXE` and `app.exe`. In the same way `tamzo-games` yields `Updater.exe`, once
  // `unins000.exe` is left out.
  root.write("tamzo-order/app.exe", "x");
  root.write("tamzo-order/Zeta.EXE", "x");
  root.write("tamzo-order/Setup.exe", "x");
  root.write("tamzo-order/UNINSTALL.EXE", "x");
  root.write("tamzo-order/readme.txt", "x");
  root.write("tamzo-order/app.exe.txt", "x");
  // A folder whose name ends in `.exe` is taken like a file, and it sorts before `tool.exe`.
  root.folder("tamzo-sub/Folder.exe");
  root.write("tamzo-sub/tool.exe", "x");
  root.write("tamzo-uninstall-only/uninstall.exe", "x");
  root.write("tamzo-uninstall-only/notes.txt", "x");
  root.folder("tamzo-empty");
  root.link("tamzo-link", root.path() / "tamzo-games");
  root.link("tamzo-dangling.exe", root.path() / "nowhere.exe");
  // Joined from pieces, because a literal turned into a string would end at the NUL and lose the
  // name behind it.
  const std::string nul_path = std::string("ROOT/other") + '\0' + "tamzo";
  // The name is checked before the disk: `other/missing.exe` is refused for its name,
  // `tamzo-missing/app.exe` for being absent. Paths that the system cannot take, with a NUL or
  // thousands of characters long, count as not installed when they hold the name. A link to a
  // folder is handed to explorer.exe as it is, while a real folder is searched for a program.
  const LaunchCase cases[] = {
      {"ROOT/Tamzo App/app.exe", "null explorer.exe [ROOT/Tamzo App/app.exe]"},
      {"\"ROOT/Tamzo App/app.exe\"", "null explorer.exe [ROOT/Tamzo App/app.exe]"},
      {"\"\"ROOT/Tamzo App/app.exe\"", "null explorer.exe [ROOT/Tamzo App/app.exe]"},
      {"ROOT/tamzo-setup-files/readme.txt",
       "null explorer.exe [ROOT/tamzo-setup-files/readme.txt]"},
      {"ROOT/TAMZO-Upper/App.exe", "null explorer.exe [ROOT/TAMZO-Upper/App.exe]"},
      {"ROOT/تامزو/برنامه.exe", "null explorer.exe [ROOT/تامزو/برنامه.exe]"},
      {"ROOT/tamzo-games", "null explorer.exe [ROOT/tamzo-games/Updater.exe]"},
      {"\"ROOT/tamzo-games/\"", "null explorer.exe [ROOT/tamzo-games/Updater.exe]"},
      {"ROOT/tamzo-order", "null explorer.exe [ROOT/tamzo-order/Setup.exe]"},
      {"ROOT/tamzo-sub", "null explorer.exe [ROOT/tamzo-sub/Folder.exe]"},
      {"ROOT/tamzo-link", "null explorer.exe [ROOT/tamzo-link]"},
      {"ROOT/tamzo-uninstall-only", "error: no program in this folder"},
      {"ROOT/tamzo-empty", "error: no program in this folder"},
      {"ROOT/tamzo-missing/app.exe", "error: not installed"},
      {"ROOT/tamzo-dangling.exe", "error: not installed"},
      {"ROOT/other/app.exe", "error: not a Tamzo program"},
      {"ROOT/other/missing.exe", "error: not a Tamzo program"},
      {"", "error: not a Tamzo program"},
      {"\"\"", "error: not a Tamzo program"},
      {nul_path, "error: not installed"},
      {"ROOT/tamzo-games" + std::string(1, '\0'), "error: not installed"},
      {"ROOT/tamzo-" + std::string(10'000, 'a'), "error: not installed"},
      {"ROOT/" + repeat("tamzo/", 1700), "error: not installed"},
      {"ROOT/" + std::string(10'000, 'a'), "error: not a Tamzo program"},
  };
  for (const LaunchCase& c : cases) {
    // Cut to 200 bytes so that a failure on one of the very long paths stays readable.
    EXPECT_EQ(launch(c.path), c.expected) << c.path.substr(0, 200);
  }
}

TEST_F(LaunchTest, FindsEveryProgramOfAFolder) {
  // `.exe` and `un.exe` count as programs, while `unins000.exe` and `Uninstall.exe` do not; the
  // capital letters in `app.EXE` make no difference.
  for (const char* name : {"Setup.exe", "app.EXE", "unins000.exe", "Uninstall.exe", "un.exe",
                           "readme.txt", "app.exe.txt", ".exe", "tamzo"}) {
    root.write(std::string("tamzo/") + name, "x");
  }
  root.folder("tamzo/Folder.exe");
  // The target does not exist, yet the link is expected among the results: entries are picked by
  // name, without following them.
  root.link("tamzo/link.exe", root.path() / "nowhere");
  auto listing = tamzo::FolderListing::open(root.path() / "tamzo");
  ASSERT_TRUE(listing) << listing.error();
  // Each call continues where the last one stopped in the same listing, so the loop collects all
  // matches and ends at the first empty answer.
  std::vector<std::string> found;
  while (auto next = tamzo::find_program_in_folder(*listing)) found.push_back(next->string());
  // A directory is read in no fixed order.
  std::sort(found.begin(), found.end());
  const std::string folder = (root.path() / "tamzo").string() + "/";
  const std::vector<std::string> expected = {folder + ".exe",      folder + "Folder.exe",
                                             folder + "Setup.exe", folder + "app.EXE",
                                             folder + "link.exe",  folder + "un.exe"};
  EXPECT_EQ(found, expected);
  // Asking again after the end still gives nothing; the listing does not start over.
  EXPECT_FALSE(tamzo::find_program_in_folder(*listing));

  const auto missing = tamzo::FolderListing::open(root.path() / "tamzo-missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory");
}

TEST_F(LaunchTest, AnswersTheSystemTextWhenExplorerCannotStart) {
  root.write("tamzo/app.exe", "x");
  ScopedEnv path("PATH", logs.path().string());
  // `launch` returns a failed start as it was recorded, so the full path appears here and not
  // ROOT.
  EXPECT_EQ(launch("ROOT/tamzo/app.exe"),
            "error: No such file or directory after detached [explorer.exe] [" +
                root.path().string() + "/tamzo/app.exe] in=default out=default err=default");
}

TEST_F(LaunchTest, AnswersTheSystemTextWhenTheFolderCannotBeListed) {
  root.write("tamzo/app.exe", "x");
  // With no descriptor left to open (which stops root too), the listing fails.
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  // dup returns the lowest free descriptor number. If 0 to 4 are open it gives 5, and a soft limit
  // of 5 then allows no number above 4, so the next open fails.
  const int lowest_free = ::dup(0);
  ASSERT_GE(lowest_free, 0);
  ::close(lowest_free);
  // Copies the hard limit too; lowering just the soft one is what lets the old value be set again.
  rlimit none = old;
  none.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
  tamzo_test::RecordingStarter starter;
  // The limit is put back right after this call and before the checks, since gtest or later tests
  // may need to open files.
  const CommandResult answer =
      tamzo::tamzo_tirvan_launch((root.path() / "tamzo").string(), starter);
  ::setrlimit(RLIMIT_NOFILE, &old);
  EXPECT_EQ(describe(answer), "error: Too many open files");
  // The error comes from listing the folder, before any start is tried.
  EXPECT_TRUE(starter.starts.empty());
}

TEST_F(LaunchTest, RefusesTheDownloadFolders) {
  const fs::path temp = root.folder("temp");
  root.link("temp-link", temp);
  // The temporary folder is named through a link, so the refusal has to hold for the link's path
  // and for the real one.
  ScopedEnv tmpdir("TMPDIR", (root.path() / "temp-link").string());
  root.write("temp/tamzo-tirvan/tamzo-app.exe", "x");
  root.write("temp/tamzo-tirvan/sub/app.exe", "x");
  root.write("temp/tamzo-update/Tamzo-Setup.exe", "x");
  // Begins like a download folder's name but is another folder, so names must be compared whole
  // and not by their start.
  root.write("temp/tamzo-tirvan-old/app.exe", "x");
  root.write("temp/tamzo-other/app.exe", "x");
  // Exists so that `tamzo-x/..` can be resolved on disk.
  root.folder("tamzo-x");
  root.link("tamzo-link.exe", temp / "tamzo-tirvan/tamzo-app.exe");
  root.link("tamzo-link-folder", temp / "tamzo-update");
  // `a.exe` comes first and leads into a download folder. The launch is then refused as a whole
  // instead of going on to `b.exe`.
  root.link("tamzo-entries/a.exe", temp / "tamzo-tirvan/tamzo-app.exe");
  root.write("tamzo-entries/b.exe", "x");
  // A download folder that is itself a link: what lands in it lands at its target.
  root.write("elsewhere/Tamzo-Update.exe", "x");
  const fs::path second_temp = root.folder("temp2");
  root.link("temp2/tamzo-update", root.path() / "elsewhere");
  // The refusal follows where a path leads, not how it is written: through links, `..` and `.`,
  // for the folder itself and for anything below it. `elsewhere` is still accepted here, because
  // no download folder of the current TMPDIR points to it.
  const LaunchCase cases[] = {
      {"ROOT/temp/tamzo-tirvan/tamzo-app.exe", "error: not installed"},
      {"\"ROOT/temp-link/tamzo-tirvan/tamzo-app.exe\"", "error: not installed"},
      {"ROOT/temp/tamzo-update/Tamzo-Setup.exe", "error: not installed"},
      {"ROOT/temp/tamzo-tirvan/sub/app.exe", "error: not installed"},
      {"ROOT/temp/tamzo-tirvan", "error: not installed"},
      {"ROOT/temp/tamzo-tirvan/", "error: not installed"},
      {"ROOT/temp-link/tamzo-update", "error: not installed"},
      {"ROOT/tamzo-x/../temp/tamzo-tirvan/tamzo-app.exe", "error: not installed"},
      {"ROOT/temp/tamzo-other/../tamzo-tirvan/./tamzo-app.exe", "error: not installed"},
      {"ROOT/tamzo-link.exe", "error: not installed"},
      {"ROOT/tamzo-link-folder", "error: not installed"},
      {"ROOT/tamzo-entries", "error: not installed"},
      {"ROOT/temp/tamzo-tirvan-old/app.exe",
       "null explorer.exe [ROOT/temp/tamzo-tirvan-old/app.exe]"},
      {"ROOT/temp/tamzo-other/app.exe", "null explorer.exe [ROOT/temp/tamzo-other/app.exe]"},
      {"ROOT/elsewhere/Tamzo-Update.exe", "null explorer.exe [ROOT/elsewhere/Tamzo-Update.exe]"},
  };
  for (const LaunchCase& c : cases) {
    EXPECT_EQ(launch(c.path), c.expected) << c.path;
  }

  // The download folders are worked out anew for each launch. With TMPDIR moved, `elsewhere`
  // becomes the target of a download folder and is refused, while the former one is accepted.
  ScopedEnv second("TMPDIR", second_temp.string());
  EXPECT_EQ(launch("ROOT/elsewhere/Tamzo-Update.exe"), "error: not installed");
  EXPECT_EQ(launch("ROOT/temp/tamzo-tirvan/tamzo-app.exe"),
            "null explorer.exe [ROOT/temp/tamzo-tirvan/tamzo-app.exe]");

  // A relative path is resolved against the working folder.
  const fs::path working = fs::current_path();
  // The working folder belongs to the whole process, so it is restored before the result is
  // checked.
  fs::current_path(second_temp);
  const std::string relative = launch("tamzo-update/Tamzo-Update.exe");
  fs::current_path(working);
  EXPECT_EQ(relative, "error: not installed");
}

TEST_F(LaunchTest, RefusesTheDownloadFolderOfTmpWhenTheLibraryReportsTmp) {
  // Without TMPDIR the library reports TMP, while the downloads go to /tmp.
  ScopedEnv no_tmpdir("TMPDIR", std::nullopt);
  // A folder other than /tmp, so a check that asked only the library would miss the file below.
  ScopedEnv tmp("TMP", root.folder("tmp").string());
  const fs::path folder = "/tmp/tamzo-tirvan";
  std::error_code error;
  // True only if this call created the folder; one that was there before is left in place at the
  // end.
  const bool made = fs::create_directory(folder, error);
  // /tmp is shared, so the file borrows the unique name of the scratch folder to avoid meeting
  // another run's file.
  const fs::path file = folder / (root.path().filename().string() + ".exe");
  // The unnamed stream is closed at the end of this statement, so the file is complete before the
  // launch.
  std::ofstream(file) << "x";
  const std::string answer = launch(file.string());
  // Removed before the check, because nothing else cleans up outside the scratch folder.
  fs::remove(file, error);
  if (made) fs::remove(folder, error);
  EXPECT_EQ(answer, "error: not installed");
}

}  // namespace
