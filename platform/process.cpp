#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/program_path.h"
#include "platform/unique_fd.h"

extern char** environ;

namespace platform {
namespace {

// A command made ready for exec: the resolved file and a NULL-terminated argv that points
// into the command's strings (which outlive every use of it).
struct Prepared {
  std::string path;
  std::vector<char*> argv;
};

base::Result<Prepared> prepare(const Command& command) {
  if (command.argv.empty()) return base::Error{"empty argument vector"};
  Prepared prepared;
  for (const std::string& argument : command.argv) {
    if (argument.find('\0') != std::string::npos) {
      return base::Error{"argument contains a NUL character"};
    }
    prepared.argv.push_back(const_cast<char*>(argument.c_str()));
  }
  prepared.argv.push_back(nullptr);
  const char* path_variable = std::getenv("PATH");
  auto path = find_program(command.argv[0], path_variable != nullptr
                                                ? std::optional<std::string_view>(path_variable)
                                                : std::nullopt);
  if (!path) return path.failure();
  prepared.path = std::move(path.value());
  return prepared;
}

// Moves a descriptor to 3 or above, so that placing the child's stdio cannot overwrite it.
base::Status move_above_stdio(UniqueFd& fd) {
  if (fd.get() > STDERR_FILENO) return base::ok_status();
  const int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (moved < 0) return base::Error{errno_text(errno)};
  fd.reset(moved);
  return base::ok_status();
}

base::Result<std::array<UniqueFd, 2>> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return base::Error{errno_text(errno)};
  std::array<UniqueFd, 2> ends{UniqueFd(fds[0]), UniqueFd(fds[1])};
  for (UniqueFd& end : ends) {
    if (auto moved = move_above_stdio(end); !moved) return moved.failure();
  }
  return ends;
}

int exit_code_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

base::Result<int> wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return base::Error{errno_text(errno)};
  }
  return exit_code_of(status);
}

using Clock = std::chrono::steady_clock;

// Milliseconds from now until `deadline` for poll(), rounded up and at least 0.
int poll_timeout(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<decltype(left)>(left, 0, 60'000));
}

// wait_for, but giving up at `deadline` (nullopt then: the child still runs).
std::optional<base::Result<int>> wait_until(pid_t pid, Clock::time_point deadline) {
  while (true) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return base::Result<int>(exit_code_of(status));
    if (done < 0 && errno != EINTR) return base::Result<int>(base::Error{errno_text(errno)});
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Kills a child that leads its own process group, with the whole group, and reaps it.
void kill_group(pid_t pid) {
  ::kill(-pid, SIGKILL);
  (void)wait_for(pid);
}

// posix_spawn with the given stdio plan; every descriptor from 3 up is closed in the child,
// the signal mask is emptied and every signal disposition is back to its default.
class SpawnPlan {
 public:
  SpawnPlan() {
    note(::posix_spawn_file_actions_init(&actions_));
    note(::posix_spawnattr_init(&attributes_));
    sigset_t signals;
    sigemptyset(&signals);
    note(::posix_spawnattr_setsigmask(&attributes_, &signals));
    sigfillset(&signals);
    note(::posix_spawnattr_setsigdefault(&attributes_, &signals));
    note(::posix_spawnattr_setflags(&attributes_, flags_));
  }
  SpawnPlan(const SpawnPlan&) = delete;
  SpawnPlan& operator=(const SpawnPlan&) = delete;
  ~SpawnPlan() {
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attributes_);
  }

  void open_null(int target, int flags) {
    note(::posix_spawn_file_actions_addopen(&actions_, target, "/dev/null", flags, 0));
  }
  // Puts `target` (0, 1 or 2) on /dev/null, or leaves it the parent's own.
  void place(int target, Stdio mode) {
    if (mode == Stdio::kNull) open_null(target, target == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  }
  void dup_to(int fd, int target) {
    note(::posix_spawn_file_actions_adddup2(&actions_, fd, target));
  }
  // The child leads a new process group (its id is the child's pid).
  void own_process_group() {
    flags_ |= POSIX_SPAWN_SETPGROUP;
    note(::posix_spawnattr_setpgroup(&attributes_, 0));
    note(::posix_spawnattr_setflags(&attributes_, flags_));
  }

  base::Result<pid_t> spawn(Prepared& prepared) {
    note(::posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1));
    if (setup_error_ != 0) return base::Error{errno_text(setup_error_)};
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, prepared.path.c_str(), &actions_, &attributes_,
                                    prepared.argv.data(), environ);
    if (error != 0) return base::Error{errno_text(error)};
    return pid;
  }

 private:
  // Keeps the first failure of the set-up calls (ENOMEM at most), reported by spawn().
  void note(int error) {
    if (setup_error_ == 0) setup_error_ = error;
  }

  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
  short flags_ = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  int setup_error_ = 0;
};

void write_errno(int fd, int error) {
  while (::write(fd, &error, sizeof error) < 0 && errno == EINTR) {
  }
}

// Runs in the first child of start_detached, where only async-signal-safe calls are allowed.
// It starts a new session and the grandchild, then exits at once so that the grandchild is
// adopted by init (or the nearest subreaper). The grandchild puts each standard stream on
// its entry of `sources` (-1 keeps the inherited one) and reports a failed exec as an errno
// value through `report`, which closes by itself on a successful exec.
[[noreturn]] void run_detach_child(const char* path, char* const* argv, char* const* envp,
                                   const std::array<int, 3>& sources, int report) {
  ::setsid();
  const pid_t pid = ::_Fork();
  if (pid < 0) {
    write_errno(report, errno);
    ::_exit(1);
  }
  if (pid > 0) ::_exit(0);

  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigaction(signal_number, &action, nullptr);
  }
  for (int target = STDIN_FILENO; target <= STDERR_FILENO; ++target) {
    const int source = sources[static_cast<std::size_t>(target)];
    if (source < 0) continue;
    while (::dup2(source, target) < 0) {
      if (errno != EINTR && errno != EBUSY) {
        write_errno(report, errno);
        ::_exit(127);
      }
    }
  }
  // Everything else the parent had open closes at exec; `report` stays open until then.
  ::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
  sigset_t signals;
  sigemptyset(&signals);
  ::sigprocmask(SIG_SETMASK, &signals, nullptr);
  ::execve(path, argv, envp);
  write_errno(report, errno);
  ::_exit(127);
}

class SystemProcessStarter final : public ProcessStarter {
 public:
  base::Result<CapturedOutput> run_capture_stdout(const Command& command) override {
    if (command.stdout_mode) return base::Error{"standard output is captured"};
    auto prepared = prepare(command);
    if (!prepared) return prepared.failure();
    auto pipe = make_pipe();
    if (!pipe) return pipe.failure();
    auto& [read_end, write_end] = pipe.value();

    SpawnPlan plan;
    plan.place(STDIN_FILENO, command.stdin_mode.value_or(Stdio::kNull));
    plan.dup_to(write_end.get(), STDOUT_FILENO);
    plan.place(STDERR_FILENO, command.stderr_mode.value_or(Stdio::kInherit));
    const auto& output_limit = command.output_limit;
    if (command.time_limit || output_limit) plan.own_process_group();
    const bool timed = command.time_limit.has_value();
    const Clock::time_point deadline =
        timed ? Clock::now() + *command.time_limit : Clock::time_point::max();
    auto pid = plan.spawn(prepared.value());
    write_end.reset();
    if (!pid) return pid.failure();

    CapturedOutput captured;
    std::optional<base::Error> read_error;
    std::optional<base::Error> limit_error;
    std::array<char, 65536> buffer;
    while (true) {
      if (timed) {
        if (Clock::now() >= deadline) {
          limit_error = base::Error{"time limit reached"};
          break;
        }
        pollfd readable{read_end.get(), POLLIN, 0};
        const int ready = ::poll(&readable, 1, poll_timeout(deadline));
        if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
        if (ready < 0) {
          read_error = base::Error{errno_text(errno)};
          break;
        }
      }
      std::size_t wanted = buffer.size();
      if (output_limit) {
        // One byte beyond the limit tells a run that reached it from one that passed it.
        const std::size_t room = *output_limit - captured.standard_output.size();
        if (room < wanted) wanted = room + 1;
      }
      const ssize_t count = ::read(read_end.get(), buffer.data(), wanted);
      if (count > 0) {
        captured.standard_output.append(buffer.data(), static_cast<std::size_t>(count));
        if (output_limit && captured.standard_output.size() > *output_limit) {
          limit_error = base::Error{"output limit reached"};
          break;
        }
      } else if (count == 0) {
        break;
      } else if (errno != EINTR) {
        read_error = base::Error{errno_text(errno)};
        break;
      }
    }
    // Closing first means a child still writing gets EPIPE instead of blocking our wait.
    read_end.reset();
    if (limit_error) {
      kill_group(pid.value());
      return *limit_error;
    }
    auto exit_code = timed ? wait_until(pid.value(), deadline) : wait_for(pid.value());
    if (!exit_code) {
      kill_group(pid.value());
      return read_error ? *read_error : base::Error{"time limit reached"};
    }
    if (read_error) return *read_error;
    if (!*exit_code) return exit_code->failure();
    captured.exit_code = exit_code->value();
    return captured;
  }

  base::Result<int> run_wait(const Command& command) override {
    auto prepared = prepare(command);
    if (!prepared) return prepared.failure();
    SpawnPlan plan;
    plan.place(STDIN_FILENO, command.stdin_mode.value_or(Stdio::kNull));
    plan.place(STDOUT_FILENO, command.stdout_mode.value_or(Stdio::kNull));
    plan.place(STDERR_FILENO, command.stderr_mode.value_or(Stdio::kNull));
    if (command.time_limit) plan.own_process_group();
    const Clock::time_point deadline =
        command.time_limit ? Clock::now() + *command.time_limit : Clock::time_point::max();
    auto pid = plan.spawn(prepared.value());
    if (!pid) return pid.failure();
    if (!command.time_limit) return wait_for(pid.value());
    auto exit_code = wait_until(pid.value(), deadline);
    if (exit_code) return *exit_code;
    kill_group(pid.value());
    return base::Error{"time limit reached"};
  }

  base::Status start_detached(const Command& command) override {
    auto prepared = prepare(command);
    if (!prepared) return prepared.failure();
    UniqueFd null_fd(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (!null_fd.valid()) return base::Error{errno_text(errno)};
    if (auto moved = move_above_stdio(null_fd); !moved) return moved;
    auto pipe = make_pipe();
    if (!pipe) return pipe.failure();
    auto& [read_end, write_end] = pipe.value();
    const auto source = [&null_fd](const std::optional<Stdio>& choice) {
      return choice.value_or(Stdio::kNull) == Stdio::kNull ? null_fd.get() : -1;
    };
    const std::array<int, 3> sources{source(command.stdin_mode), source(command.stdout_mode),
                                     source(command.stderr_mode)};

    // _Fork runs no atfork handlers: the child makes only async-signal-safe calls. Signals
    // stay blocked across it, so that no handler of ours runs in the child before the
    // grandchild has reset the dispositions.
    sigset_t all_signals;
    sigset_t previous;
    sigfillset(&all_signals);
    ::pthread_sigmask(SIG_SETMASK, &all_signals, &previous);
    const pid_t child = ::_Fork();
    if (child == 0) {
      run_detach_child(prepared->path.c_str(), prepared->argv.data(), environ, sources,
                       write_end.get());
    }
    const int fork_error = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    write_end.reset();
    if (child < 0) return base::Error{errno_text(fork_error)};

    auto child_status = wait_for(child);
    int exec_error = 0;
    std::size_t received = 0;
    while (received < sizeof exec_error) {
      const ssize_t count = ::read(read_end.get(), reinterpret_cast<char*>(&exec_error) + received,
                                   sizeof exec_error - received);
      if (count > 0) {
        received += static_cast<std::size_t>(count);
      } else if (count == 0 || errno != EINTR) {
        break;
      }
    }
    if (received == sizeof exec_error) return base::Error{errno_text(exec_error)};
    if (!child_status) return child_status.failure();
    return base::ok_status();
  }
};

}  // namespace

ProcessStarter& system_process_starter() {
  static SystemProcessStarter starter;
  return starter;
}

}  // namespace platform
