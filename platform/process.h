// Starting child programs behind an interface, so that callers can be tested with a fake.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace platform {

// Where one standard stream of the child goes: the parent's own, or /dev/null.
enum class Stdio { kInherit, kNull };

struct Command {
  // argv[0] is looked up on PATH when it has no '/'.
  std::vector<std::string> argv;
  // The Windows CREATE_NO_WINDOW flag: ignored on Linux, kept so that tests can check it.
  bool no_window = false;
  // The child's standard streams; unset means the default of the starting function below.
  std::optional<Stdio> stdin_mode = std::nullopt;
  std::optional<Stdio> stdout_mode = std::nullopt;
  std::optional<Stdio> stderr_mode = std::nullopt;
  // Limits of run_capture_stdout (both) and run_wait (time_limit), none when unset. With
  // either set the child leads a process group of its own; a run that lasts longer than
  // time_limit or prints more than output_limit bytes has that whole group killed and
  // answers an error ("time limit reached", "output limit reached").
  std::optional<std::chrono::milliseconds> time_limit = std::nullopt;
  std::optional<std::size_t> output_limit = std::nullopt;
};

struct CapturedOutput {
  int exit_code = 0;  // -1 when the child was killed by a signal
  std::string standard_output;
};

class ProcessStarter {
 public:
  virtual ~ProcessStarter() = default;
  // Starts the program (stdin on /dev/null and stderr inherited by default), collects its
  // standard output until end of file and waits for it. A command that sets
  // stdout_mode is refused: that stream is the capture. See Command for its limits.
  virtual base::Result<CapturedOutput> run_capture_stdout(const Command& command) = 0;
  // Starts the program (stdin, stdout and stderr on /dev/null by default) and waits for its
  // exit code.
  virtual base::Result<int> run_wait(const Command& command) = 0;
  // Starts the program in a session of its own (stdio on /dev/null by default) and does not
  // wait. No zombie is left behind. Fails when the program could not be executed.
  virtual base::Status start_detached(const Command& command) = 0;
};

// The real starter (stateless, safe to use from any thread).
ProcessStarter& system_process_starter();

}  // namespace platform
