#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/support/scratch_dir.h"

namespace {

using platform::Command;
using platform::system_process_starter;
using tamzo_test::read_file;
using tamzo_test::wait_for_file;

class ProcessTest : public ::testing::Test {
 protected:
  tamzo_test::ScratchDir dir;
  tamzo_test::ScopedEnv on_path = tamzo_test::path_first(dir.path());
};

std::size_t open_descriptor_count() {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

std::vector<std::string> split_nul(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
    parts.push_back(text.substr(start, end - start));
  }
  return parts;
}

std::string bytes_pattern(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  unsigned state = seed;
  for (char& b : bytes) {
    state = state * 1103515245u + 12345u;
    b = static_cast<char>(state >> 16);
  }
  return bytes;
}

TEST_F(ProcessTest, CapturedOutputIsByteExact) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  const Case cases[] = {
      {"empty", ""},
      {"text without final newline", "hello, world"},
      {"NUL and high bytes", std::string("a\0b\xff\xfe\r\n\0", 8)},
      {"every byte value", every_byte},
      {"exactly one pipe buffer", bytes_pattern(65536, 1)},
      {"3 MiB of binary", bytes_pattern(3 * 1024 * 1024 + 7, 2)},
  };
  dir.write_program("emit", "exec cat \"$1\"");
  for (const Case& c : cases) {
    const auto data = dir.write("data.bin", c.bytes);
    auto result = system_process_starter().run_capture_stdout({{"emit", data.string()}});
    EXPECT_TRUE(result.ok()) << c.name << ": " << result.error();
    if (!result.ok()) continue;
    EXPECT_EQ(result->exit_code, 0) << c.name;
    EXPECT_EQ(result->standard_output.size(), c.bytes.size()) << c.name;
    EXPECT_TRUE(result->standard_output == c.bytes) << c.name << ": bytes differ";
  }
}

TEST_F(ProcessTest, ExitCodes) {
  struct Case {
    const char* body;
    int expected;
  };
  const Case cases[] = {
      {"exit 0", 0},
      {"exit 1", 1},
      {"exit 42", 42},
      {"exit 255", 255},
      {"kill -KILL $$", -1},
      {"kill -TERM $$", -1},
      {"echo partial; exit 3", 3},
  };
  for (const Case& c : cases) {
    dir.write_program("status", c.body);
    auto captured = system_process_starter().run_capture_stdout({{"status"}});
    EXPECT_TRUE(captured.ok()) << c.body << ": " << captured.error();
    if (!captured.ok()) continue;
    EXPECT_EQ(captured->exit_code, c.expected) << c.body;
    auto waited = system_process_starter().run_wait({{"status"}});
    EXPECT_TRUE(waited.ok()) << c.body << ": " << waited.error();
    if (!waited.ok()) continue;
    EXPECT_EQ(waited.value(), c.expected) << c.body;
  }
}

// True once process `pid` has ended (gone, or a zombie not yet reaped); a bounded wait.
bool process_ended(int pid) {
  for (int tries = 0; tries < 2000; ++tries) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const std::size_t close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z') {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST_F(ProcessTest, WaitingPastTheTimeLimitEndsTheWholeGroup) {
  dir.write_program("quick", "exit 7");
  Command quick{{"quick"}};
  quick.time_limit = std::chrono::seconds(10);
  auto done = system_process_starter().run_wait(quick);
  ASSERT_TRUE(done.ok()) << done.error();
  EXPECT_EQ(done.value(), 7);

  const std::filesystem::path pids = dir.path() / "pids";
  dir.write_program("hang", "echo $$ >>'" + pids.string() + "'\nsleep 600 &\necho $! >>'" +
                                pids.string() + "'\nwait");
  Command hang{{"hang"}};
  hang.time_limit = std::chrono::milliseconds(300);
  auto waited = system_process_starter().run_wait(hang);
  ASSERT_FALSE(waited.ok());
  EXPECT_EQ(waited.error(), "time limit reached");
  std::ifstream listed(pids);
  std::vector<int> members;
  for (int pid = 0; listed >> pid;) members.push_back(pid);
  ASSERT_EQ(members.size(), 2u) << read_file(pids);
  for (int pid : members) {
    const bool ended = process_ended(pid);
    EXPECT_TRUE(ended) << pid;
    if (!ended) ::kill(pid, SIGKILL);
  }
}

TEST_F(ProcessTest, StartFailuresGiveTheSystemText) {
  dir.write("not-executable", "#!/bin/sh\nexit 0\n", 0644);
  dir.write("garbage", "\x7f\x01\x02\x03 not a program", 0755);
  dir.write_program("exec-later", "exit 0");
  struct Case {
    std::vector<std::string> argv;
    const char* expected;
  };
  const Case cases[] = {
      {{"tamzo-no-such-program"}, "No such file or directory"},
      {{(dir.path() / "missing").string()}, "No such file or directory"},
      {{"not-executable"}, "Permission denied"},
      {{(dir.path() / "not-executable").string()}, "Permission denied"},
      {{"garbage"}, "Exec format error"},
      {{dir.path().string()}, "Permission denied"},
      {{""}, "No such file or directory"},
      {{}, "empty argument vector"},
      {{"exec-later", std::string("a\0b", 3)}, "argument contains a NUL character"},
  };
  auto& starter = system_process_starter();
  for (const Case& c : cases) {
    const std::string name = c.argv.empty() ? "(no argv)" : c.argv[0];
    auto captured = starter.run_capture_stdout({c.argv});
    EXPECT_FALSE(captured.ok()) << name;
    if (captured.ok()) continue;
    EXPECT_EQ(captured.error(), c.expected) << name << " (run_capture_stdout)";
    auto waited = starter.run_wait({c.argv});
    EXPECT_FALSE(waited.ok()) << name;
    if (waited.ok()) continue;
    EXPECT_EQ(waited.error(), c.expected) << name << " (run_wait)";
    auto detached = starter.start_detached({c.argv});
    EXPECT_FALSE(detached.ok()) << name;
    if (detached.ok()) continue;
    EXPECT_EQ(detached.error(), c.expected) << name << " (start_detached)";
  }
}

TEST_F(ProcessTest, ArgumentsArePassedVerbatim) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {""},
      {"", "", ""},
      {"two words", "  leading and trailing  "},
      {"\"double\"", "'single'", "back\\slash", "\\\"mixed'"},
      {"$HOME", "`id`", "$(id)", "*", "?", "~", ";", "|", "&&"},
      {"-n", "-e", "--", "-"},
      {"line\nbreak", "tab\there", "cr\rhere"},
      {"میزِ فنوارد", "é", "日本語", "\xf0\x9f\x98\x80"},
      {std::string(100000, 'x')},
  };
  dir.write_program("args", "for a in \"$@\"; do printf '%s\\0' \"$a\"; done");
  for (const auto& arguments : cases) {
    Command command{{"args"}};
    command.argv.insert(command.argv.end(), arguments.begin(), arguments.end());
    auto result = system_process_starter().run_capture_stdout(command);
    EXPECT_TRUE(result.ok()) << result.error();
    if (!result.ok()) continue;
    EXPECT_EQ(split_nul(result->standard_output), arguments)
        << "case starting with " << (arguments.empty() ? "(none)" : arguments[0].substr(0, 20));
  }
}

// Writes where the program's stdio points, whether descriptor 57 reached it, how many bytes
// its stdin held, and its pid into the file "$1" (renamed into place when complete). The
// descriptors are read through $(...) so that the redirection to the file does not show.
constexpr const char* kReportStdio =
    "fd0=$(readlink /proc/$$/fd/0); fd1=$(readlink /proc/$$/fd/1); "
    "fd2=$(readlink /proc/$$/fd/2)\n"
    "if [ -e /proc/$$/fd/57 ]; then leak=leaked; else leak=closed; fi\n"
    "printf '%s\\n' \"$fd0\" \"${fd1%%:*}\" \"$fd2\" $leak $(wc -c) $$ >\"$1.tmp\"\n"
    "mv \"$1.tmp\" \"$1\"";

class DescriptorHeldOpen {
 public:
  // A descriptor without close-on-exec at a known number: children must not see it.
  DescriptorHeldOpen() { ::dup2(STDERR_FILENO, 57); }
  ~DescriptorHeldOpen() { ::close(57); }
};

std::vector<std::string> report_lines(const std::filesystem::path& report) {
  std::vector<std::string> lines;
  std::istringstream in(read_file(report));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(ProcessTest, ChildStdioAndDescriptorsWhenWaiting) {
  DescriptorHeldOpen held;
  dir.write_program("report", kReportStdio);
  auto& starter = system_process_starter();
  const std::string own_stderr = std::filesystem::read_symlink("/proc/self/fd/2").string();

  const auto captured_report = dir.path() / "captured";
  auto captured = starter.run_capture_stdout({{"report", captured_report.string()}});
  ASSERT_TRUE(captured.ok()) << captured.error();
  auto lines = report_lines(captured_report);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
            (std::vector<std::string>{"/dev/null", "pipe", own_stderr, "closed", "0"}));

  const auto waited_report = dir.path() / "waited";
  auto waited = starter.run_wait({{"report", waited_report.string()}});
  ASSERT_TRUE(waited.ok()) << waited.error();
  lines = report_lines(waited_report);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
            (std::vector<std::string>{"/dev/null", "/dev/null", "/dev/null", "closed", "0"}));
}

TEST_F(ProcessTest, DetachedChildIsNoChildOfOursAndHasNullStdio) {
  DescriptorHeldOpen held;
  // After its report the program waits for a release file, then records its arguments.
  dir.write_program("detached", std::string(kReportStdio) +
                                    "\ni=0; while [ ! -e \"$1.release\" ] && [ $i -lt 3000 ]; "
                                    "do sleep 0.01; i=$((i+1)); done\n"
                                    "for a in \"$@\"; do printf '%s\\0' \"$a\"; done "
                                    ">\"$1.args.tmp\"; mv \"$1.args.tmp\" \"$1.args\"");
  const auto report = dir.path() / "report";
  const std::vector<std::string> argv = {"detached", report.string(), "", "a b", "\"q\"", "é"};
  const std::size_t descriptors_before = open_descriptor_count();

  auto status = system_process_starter().start_detached({argv, true});
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(open_descriptor_count(), descriptors_before);
  ASSERT_TRUE(wait_for_file(report));

  // Neither the intermediate child nor the program is (or will become) a child of ours.
  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);

  const auto lines = report_lines(report);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
            (std::vector<std::string>{"/dev/null", "/dev/null", "/dev/null", "closed", "0"}));
  const pid_t pid = std::stoi(lines[5]);
  EXPECT_NE(::getsid(pid), ::getsid(0)) << "the program runs in a session of its own";

  std::ofstream(report.string() + ".release").put('x');
  ASSERT_TRUE(wait_for_file(report.string() + ".args"));
  EXPECT_EQ(split_nul(read_file(report.string() + ".args")),
            std::vector<std::string>(argv.begin() + 1, argv.end()));
}

// Points this process's descriptors 0, 1 and 2 at the files in (holding "abc"), out and err
// of a folder for its lifetime, so that a child's inherited streams differ from /dev/null
// and from one another. Nothing may be printed while it is in place.
class OwnStdioOnFiles {
 public:
  explicit OwnStdioOnFiles(const tamzo_test::ScratchDir& dir) {
    dir.write("in", "abc");
    std::fflush(stdout);
    std::fflush(stderr);
    const struct {
      const char* name;
      int flags;
    } files[] = {{"in", O_RDONLY},
                 {"out", O_WRONLY | O_CREAT | O_TRUNC},
                 {"err", O_WRONLY | O_CREAT | O_TRUNC}};
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
      const auto index = static_cast<std::size_t>(fd);
      saved_[index] = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
      const int file =
          ::open((dir.path() / files[index].name).c_str(), files[index].flags | O_CLOEXEC, 0644);
      ::dup2(file, fd);
      ::close(file);
    }
  }
  OwnStdioOnFiles(const OwnStdioOnFiles&) = delete;
  OwnStdioOnFiles& operator=(const OwnStdioOnFiles&) = delete;
  ~OwnStdioOnFiles() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
      const int saved = saved_[static_cast<std::size_t>(fd)];
      if (saved < 0) {
        ::close(fd);
      } else {
        ::dup2(saved, fd);
        ::close(saved);
      }
    }
  }

 private:
  std::array<int, 3> saved_{-1, -1, -1};
};

TEST_F(ProcessTest, StdioChoices) {
  using platform::Stdio;
  enum class Start { kCapture, kWait, kDetached };
  // Short names keep one case a line: the parent's own stream, /dev/null, the default.
  constexpr std::optional<Stdio> own = Stdio::kInherit, null = Stdio::kNull, none = std::nullopt;
  struct Case {
    Start start;
    std::optional<Stdio> in, out, err;
    // Where fd 0, 1 and 2 point: "in", "out", "err" (this process's own), "null", "pipe".
    std::array<const char*, 3> expected;
  };
  const Case cases[] = {
      {Start::kWait, none, none, none, {"null", "null", "null"}},
      {Start::kWait, own, none, none, {"in", "null", "null"}},
      {Start::kWait, own, own, own, {"in", "out", "err"}},
      {Start::kWait, null, own, null, {"null", "out", "null"}},
      {Start::kWait, none, none, own, {"null", "null", "err"}},
      {Start::kCapture, none, none, none, {"null", "pipe", "err"}},
      {Start::kCapture, own, none, null, {"in", "pipe", "null"}},
      {Start::kDetached, none, none, none, {"null", "null", "null"}},
      {Start::kDetached, own, none, none, {"in", "null", "null"}},
      {Start::kDetached, own, own, own, {"in", "out", "err"}},
      {Start::kDetached, null, own, own, {"null", "out", "err"}},
  };
  dir.write_program("report", kReportStdio);
  const auto folder = std::filesystem::canonical(dir.path());
  const auto where = [&folder](std::string_view name) -> std::string {
    if (name == "null") return "/dev/null";
    if (name == "pipe") return "pipe";
    return (folder / name).string();
  };
  auto& starter = system_process_starter();
  for (std::size_t index = 0; index < std::size(cases); ++index) {
    const Case& c = cases[index];
    const std::string name = "case " + std::to_string(index);
    const auto report = folder / ("report-" + std::to_string(index));
    Command command{{"report", report.string()}};
    command.stdin_mode = c.in;
    command.stdout_mode = c.out;
    command.stderr_mode = c.err;
    std::string start_error;
    {
      OwnStdioOnFiles redirected(dir);
      if (c.start == Start::kCapture) {
        auto result = starter.run_capture_stdout(command);
        if (!result) start_error = result.error();
      } else if (c.start == Start::kWait) {
        auto result = starter.run_wait(command);
        if (!result) start_error = result.error();
      } else {
        auto result = starter.start_detached(command);
        if (!result) start_error = result.error();
      }
    }
    EXPECT_EQ(start_error, "") << name;
    if (!start_error.empty()) continue;
    if (!wait_for_file(report)) {
      ADD_FAILURE() << name << ": no report";
      continue;
    }
    const auto lines = report_lines(report);
    EXPECT_EQ(lines.size(), 6u) << name;
    if (lines.size() != 6u) continue;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3),
              (std::vector<std::string>{where(c.expected[0]), where(c.expected[1]),
                                        where(c.expected[2])}))
        << name;
    // An inherited stdin is this process's own: the child reads what it holds.
    EXPECT_EQ(lines[4], std::string_view(c.expected[0]) == "in" ? "3" : "0") << name;
  }
}

TEST_F(ProcessTest, CaptureRefusesAStdoutChoice) {
  dir.write_program("never", "exit 0");
  for (const platform::Stdio choice : {platform::Stdio::kInherit, platform::Stdio::kNull}) {
    Command command{{"never"}};
    command.stdout_mode = choice;
    auto result = system_process_starter().run_capture_stdout(command);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "standard output is captured");
  }
}

TEST_F(ProcessTest, ConcurrentCapturesKeepTheirOwnOutput) {
  dir.write_program("echo-arg", "printf '%s' \"$1\"; exec sleep 0.01");
  std::vector<std::thread> threads;
  std::vector<std::string> problems(8);
  for (std::size_t t = 0; t < problems.size(); ++t) {
    threads.emplace_back([t, &problems] {
      for (int round = 0; round < 20; ++round) {
        const std::string expected =
            "thread " + std::to_string(t) + " round " + std::to_string(round);
        auto result = system_process_starter().run_capture_stdout({{"echo-arg", expected}});
        if (!result.ok()) {
          problems[t] = result.error();
        } else if (result->standard_output != expected) {
          problems[t] = "got " + result->standard_output + " for " + expected;
        }
        if (!problems[t].empty()) return;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (const std::string& problem : problems) EXPECT_EQ(problem, "");
}

TEST_F(ProcessTest, NoDescriptorLeaksAcrossCalls) {
  dir.write_program("ok", "echo out");
  dir.write_program("fail", "exit 9");
  auto& starter = system_process_starter();
  const std::size_t before = open_descriptor_count();
  for (const char* program : {"ok", "fail", "tamzo-no-such-program"}) {
    (void)starter.run_capture_stdout({{program}});
    (void)starter.run_wait({{program}});
    (void)starter.start_detached({{program}});
    EXPECT_EQ(open_descriptor_count(), before) << program;
  }
}

}  // namespace
