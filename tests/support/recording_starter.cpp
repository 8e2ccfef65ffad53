/*
 * Records process starts in `starts` and then finds who answers them: the test's callback for that
 * kind, else the starter behind `forward_`, else an error. The three start methods share this
 * order and append before they answer, so a start that fails is recorded too. The two readers work
 * from the same list, in the order of the starts.
 */
#include "tests/support/recording_starter.h"

#include "tests/support/describe_command.h"

namespace tamzo_test {

std::string_view start_kind_name(StartKind kind) {
  switch (kind) {
    case StartKind::kCapture:
      return "capture";
    case StartKind::kWait:
      return "wait";
    case StartKind::kDetached:
      return "detached";
  }
  // Reached by a value outside the enumerators, as a cast can make.
  return "unknown";
}

base::Result<platform::CapturedOutput> RecordingStarter::run_capture_stdout(
    const platform::Command& command) {
  // Recorded first, so the callback already finds its own start in `starts`.
  starts.push_back({StartKind::kCapture, command});
  if (on_capture) return on_capture(command);
  if (forward_ == nullptr) return base::Error{"not started"};
  return forward_->run_capture_stdout(command);
}

base::Result<int> RecordingStarter::run_wait(const platform::Command& command) {
  starts.push_back({StartKind::kWait, command});
  if (on_wait) return on_wait(command);
  if (forward_ == nullptr) return base::Error{"not started"};
  return forward_->run_wait(command);
}

base::Status RecordingStarter::start_detached(const platform::Command& command) {
  starts.push_back({StartKind::kDetached, command});
  if (on_detached) return on_detached(command);
  if (forward_ == nullptr) return base::Error{"not started"};
  return forward_->start_detached(command);
}

std::vector<platform::Command> RecordingStarter::commands(std::optional<StartKind> kind) const {
  std::vector<platform::Command> picked;
  for (const Start& start : starts) {
    // With no kind given the left side decides, and the empty optional is not read.
    if (!kind || start.kind == *kind) picked.push_back(start.command);
  }
  return picked;
}

std::vector<std::string> RecordingStarter::lines() const {
  std::vector<std::string> described;
  for (const Start& start : starts) {
    described.push_back(describe_command(start_kind_name(start.kind), start.command));
  }
  return described;
}

}  // namespace tamzo_test
