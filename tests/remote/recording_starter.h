// Test helper: a process starter that records every command and, unless told not to,
// passes it on to the real starter.
#pragma once

#include <vector>

#include "platform/process.h"

namespace tamzo_test {

class RecordingStarter final : public platform::ProcessStarter {
 public:
  // With `forward` null, nothing is started and every call fails.
  explicit RecordingStarter(platform::ProcessStarter* forward = &platform::system_process_starter())
      : forward_(forward) {}

  base::Result<platform::CapturedOutput> run_capture_stdout(
      const platform::Command& command) override {
    commands.push_back(command);
    if (forward_ == nullptr) return base::Error{"not started"};
    return forward_->run_capture_stdout(command);
  }
  base::Result<int> run_wait(const platform::Command& command) override {
    commands.push_back(command);
    if (forward_ == nullptr) return base::Error{"not started"};
    return forward_->run_wait(command);
  }
  base::Status start_detached(const platform::Command& command) override {
    commands.push_back(command);
    if (forward_ == nullptr) return base::Error{"not started"};
    return forward_->start_detached(command);
  }

  std::vector<platform::Command> commands;

 private:
  platform::ProcessStarter* forward_;
};

}  // namespace tamzo_test
