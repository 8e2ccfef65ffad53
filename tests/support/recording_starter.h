// A process starter for tests: it keeps every start and answers each through the test's
// answer for that kind of start, else through the starter it forwards to. Starts are kept
// without a lock: a test reads them once the starts it made have returned.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/process.h"

namespace tamzo_test {

enum class StartKind { kCapture, kWait, kDetached };

// "capture", "wait" or "detached".
std::string_view start_kind_name(StartKind kind);

struct Start {
  StartKind kind;
  platform::Command command;
};

class RecordingStarter final : public platform::ProcessStarter {
 public:
  // With `forward` null, a start that the test does not answer fails with "not started".
  explicit RecordingStarter(platform::ProcessStarter* forward = &platform::system_process_starter())
      : forward_(forward) {}

  base::Result<platform::CapturedOutput> run_capture_stdout(
      const platform::Command& command) override;
  base::Result<int> run_wait(const platform::Command& command) override;
  base::Status start_detached(const platform::Command& command) override;

  // The commands started, all or those of one kind, in order.
  std::vector<platform::Command> commands(std::optional<StartKind> kind = std::nullopt) const;
  // Each start as describe_command writes it, named by its kind.
  std::vector<std::string> lines() const;

  // The test's answers; an unset one leaves that kind of start to `forward`.
  std::function<base::Result<platform::CapturedOutput>(const platform::Command&)> on_capture;
  std::function<base::Result<int>(const platform::Command&)> on_wait;
  std::function<base::Status(const platform::Command&)> on_detached;

  std::vector<Start> starts;

 private:
  platform::ProcessStarter* forward_;
};

// An answer for RecordingStarter that gives `answer` to every start.
template <class Answer>
std::function<Answer(const platform::Command&)> always(Answer answer) {
  return [answer = std::move(answer)](const platform::Command&) { return answer; };
}

}  // namespace tamzo_test
