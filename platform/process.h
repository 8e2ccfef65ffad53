// Starting child programs behind an interface, so that callers can be tested with a fake.
#pragma once

#include <string>
#include <vector>

#include "platform/result.h"

namespace platform {

struct Command {
  // argv[0] is looked up on PATH when it has no '/'.
  std::vector<std::string> argv;
  // The Windows CREATE_NO_WINDOW flag: ignored on Linux, kept so that tests can check it.
  bool no_window = false;
};

struct CapturedOutput {
  int exit_code = 0;  // -1 when the child was killed by a signal
  std::string standard_output;
};

class ProcessStarter {
 public:
  virtual ~ProcessStarter() = default;
  // Starts the program with stdin on /dev/null and stderr inherited, collects its standard
  // output until end of file and waits for it.
  virtual Result<CapturedOutput> run_capture_stdout(const Command& command) = 0;
  // Starts the program with stdin, stdout and stderr on /dev/null and waits for its exit code.
  virtual Result<int> run_wait(const Command& command) = 0;
  // Starts the program in a session of its own with stdio on /dev/null and does not wait.
  // No zombie is left behind. Fails when the program could not be executed.
  virtual Status start_detached(const Command& command) = 0;
};

// The real starter (stateless, safe to use from any thread).
ProcessStarter& system_process_starter();

}  // namespace platform
