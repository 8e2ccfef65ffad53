// Speech through the speech-dispatcher client `spd-say`, when it is on the search path.
#pragma once

#include <chrono>
#include <cstddef>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "src/command/command_result.h"

namespace tamzo {

struct SpeechStopRun;

// All three run inline on the event-loop thread and wait there for their child programs, each
// wait bounded (see the limits below). `stop_run` is the application's.
CommandResult tts_available(platform::ProcessStarter& processes);
CommandResult tts_speak(SpeechStopRun& stop_run, platform::ProcessStarter& processes,
                        std::string_view text, const std::optional<std::string>& lang, float rate);
CommandResult tts_stop(SpeechStopRun& stop_run, platform::ProcessStarter& processes);

// ---- the pieces of the commands, public for tests ----

inline constexpr std::size_t kMaxSpokenCharacters = 400;

// A `which` run past its limit is ended with its process group and counts as no backend; a
// stop run likewise, and its failure is ignored. The event-loop thread waits kStopWait at
// most for a stop run, which may go on to its own limit.
inline constexpr std::chrono::milliseconds kProbeTimeLimit{1000};
inline constexpr std::chrono::milliseconds kStopTimeLimit{2000};
inline constexpr std::chrono::milliseconds kStopWait{1000};

// The answer of tts_available: probed once, then kept. The process holds one of these in
// speech_commands.cpp; tests make their own.
struct SpeechProbe {
  bool probed = false;
  bool available = false;
};
bool probe_speech(SpeechProbe& probe, platform::ProcessStarter& processes);

// "spd-say" when `which spd-say` exits with 0, otherwise none. Found afresh at every call.
std::optional<std::string> tts_backend(platform::ProcessStarter& processes);

// The commands the speech programs are started with.
platform::Command which_command();
platform::Command stop_command();
platform::Command speak_command(std::string_view text, const std::optional<std::string>& lang,
                                float rate);

// The stop run that may outlast the wait for it, one per application (in its managed state;
// only the event-loop thread touches it). Its thread uses the starter it was given until
// the run ends, and the destructor waits for that end (bounded by the stop command's time
// limit, which the starter keeps): the starter must outlive the run.
struct SpeechStopRun {
  SpeechStopRun() = default;
  SpeechStopRun(const SpeechStopRun&) = delete;
  SpeechStopRun& operator=(const SpeechStopRun&) = delete;
  ~SpeechStopRun();

  std::shared_future<void> finished;  // none before the first run
  std::thread thread;                 // the last run's, joined before the next one starts
};

// Silences what is speaking: runs stop_command() on a thread of its own and waits `wait` at
// most for it. While an earlier run still goes, nothing is started and nothing is waited
// for, so that a hung speech program costs the caller one wait, not one per call.
void silence_speech(platform::ProcessStarter& processes, SpeechStopRun& run,
                    std::chrono::milliseconds wait = kStopWait);

// The value of spd-say's -r: `rate` held within 0.1 and 2.0, as (rate - 1) * 100 rounded
// half away from zero, in single precision ("-90" to "100"). NaN counts as 1.0 ("0").
std::string speech_rate_argument(float rate);

// The value of spd-say's -l: `lang` up to its first '-' or '_'; none when `lang` is absent.
std::optional<std::string> speech_language_argument(const std::optional<std::string>& lang);

// The first `limit` Unicode scalar values of `text` (all of it when shorter). A byte
// sequence that is not UTF-8 counts as one character per maximal ill-formed part and is
// kept as it is; a well-formed character is never split.
std::string_view cut_to_characters(std::string_view text, std::size_t limit);

// True when `text` is empty or holds only characters with the Unicode White_Space property
// (ill-formed UTF-8 is not white space).
bool is_blank(std::string_view text);

}  // namespace tamzo
