#include "src/main/speech_commands.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <system_error>
#include <thread>

#include "base/utf8.h"
#include "base/white_space.h"

namespace tamzo {
namespace {

constexpr const char* kBackend = "spd-say";

// The cache of tts_available, for the life of the process. Only the event-loop thread
// touches it.
SpeechProbe& process_probe() {
  static SpeechProbe probe;
  return probe;
}

}  // namespace

bool probe_speech(SpeechProbe& probe, platform::ProcessStarter& processes) {
  if (!probe.probed) {
    probe.available = tts_backend(processes).has_value();
    probe.probed = true;
  }
  return probe.available;
}

std::optional<std::string> tts_backend(platform::ProcessStarter& processes) {
  auto exit_code = processes.run_wait(which_command());
  if (exit_code && exit_code.value() == 0) return std::string(kBackend);
  return std::nullopt;
}

platform::Command which_command() {
  platform::Command command{{"which", kBackend}};
  command.time_limit = kProbeTimeLimit;
  command.stdin_mode = platform::Stdio::kInherit;
  command.stdout_mode = platform::Stdio::kNull;
  command.stderr_mode = platform::Stdio::kNull;
  return command;
}

platform::Command stop_command() {
  platform::Command command{{kBackend, "-C"}};
  command.time_limit = kStopTimeLimit;
  command.stdin_mode = platform::Stdio::kInherit;
  command.stdout_mode = platform::Stdio::kInherit;
  command.stderr_mode = platform::Stdio::kInherit;
  return command;
}

platform::Command speak_command(std::string_view text, const std::optional<std::string>& lang,
                                float rate) {
  platform::Command command{{kBackend, "-r", speech_rate_argument(rate)}};
  if (auto language = speech_language_argument(lang)) {
    command.argv.emplace_back("-l");
    command.argv.push_back(std::move(*language));
  }
  // spd-say reads options anywhere on its command line (GNU getopt), so a text that begins
  // with '-' would be taken as one; after "--" it is always the text.
  command.argv.emplace_back("--");
  command.argv.emplace_back(text);
  command.stdin_mode = platform::Stdio::kInherit;
  command.stdout_mode = platform::Stdio::kNull;
  command.stderr_mode = platform::Stdio::kNull;
  return command;
}

void silence_speech(platform::ProcessStarter& processes, SpeechStopRun& run,
                    std::chrono::milliseconds wait) {
  if (run.finished.valid() &&
      run.finished.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    return;
  }
  if (run.thread.joinable()) run.thread.join();  // its task is done: at once
  std::packaged_task<void()> stop([&processes] { (void)processes.run_wait(stop_command()); });
  run.finished = stop.get_future().share();
  try {
    run.thread = std::thread(std::move(stop));
  } catch (const std::system_error&) {
    // The task is gone with its thread, which leaves the future ready: no run, as after a
    // start failure.
  }
  (void)run.finished.wait_for(wait);
}

SpeechStopRun::~SpeechStopRun() {
  if (thread.joinable()) thread.join();
}

std::string speech_rate_argument(float rate) {
  // JSON numbers are never NaN; should one arrive all the same, it speaks at the usual rate.
  if (std::isnan(rate)) rate = 1.0f;
  const float held = std::clamp(rate, 0.1f, 2.0f);
  const float scaled = (held - 1.0f) * 100.0f;
  return std::to_string(std::lround(scaled));
}

std::optional<std::string> speech_language_argument(const std::optional<std::string>& lang) {
  if (!lang) return std::nullopt;
  return lang->substr(0, lang->find_first_of("-_"));
}

std::string_view cut_to_characters(std::string_view text, std::size_t limit) {
  std::size_t position = 0;
  for (std::size_t count = 0; count < limit && position < text.size(); ++count) {
    position += base::utf8_char_at(text, position).length;
  }
  return text.substr(0, position);
}

bool is_blank(std::string_view text) { return base::trim_white_space(text).empty(); }

CommandResult tts_available(platform::ProcessStarter& processes) {
  return nlohmann::json(probe_speech(process_probe(), processes));
}

CommandResult tts_speak(SpeechStopRun& stop_run, platform::ProcessStarter& processes,
                        std::string_view text, const std::optional<std::string>& lang, float rate) {
  if (!tts_backend(processes)) return base::Error{"no tts backend"};
  const std::string_view spoken = cut_to_characters(text, kMaxSpokenCharacters);
  if (is_blank(spoken)) return null_result();
  // Whatever is still speaking is silenced first; that run's failure does not matter.
  silence_speech(processes, stop_run);
  if (auto started = processes.start_detached(speak_command(spoken, lang, rate)); !started) {
    return started.failure();
  }
  return null_result();
}

CommandResult tts_stop(SpeechStopRun& stop_run, platform::ProcessStarter& processes) {
  if (tts_backend(processes)) silence_speech(processes, stop_run);
  return null_result();
}

}  // namespace tamzo
