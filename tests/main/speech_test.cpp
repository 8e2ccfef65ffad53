/*
 * Checks the speech commands, which speak through the external program spd-say. Speaking looks for
 * the program with `which`, cuts the text, runs a stop command with a bounded wait and then starts
 * the speaking program detached; stopping does the lookup and the stop run. The first tests pin
 * the pure helpers, the next replace processes with a recording starter and compare its lines, and
 * the fixture at the end starts real processes that log their arguments. A SpeechStopRun carries
 * the state of a stop run between calls and must outlive the run itself.
 */
#include "src/main/speech_commands.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/program_path.h"
#include "tests/support/recording_starter.h"
#include "tests/support/scratch_dir.h"

namespace {

using platform::Command;
using platform::Stdio;
using tamzo::CommandResult;

std::string repeat(std::string_view piece, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

// Folds success and failure into one text, so that a table can hold either: a JSON null prints as
// "null", an error with its prefix.
std::string describe(const CommandResult& result) {
  return result ? result->dump() : "error: " + result.error();
}

// These lines pin the time limits and the handling of the standard streams as well as the
// arguments, so a change to any of them fails the tests that compare recorded lines.
const std::string kWhich = "wait [which] [spd-say] in=inherit out=null err=null time=1000ms";
const std::string kStop = "wait [spd-say] [-C] in=inherit out=inherit err=inherit time=2000ms";

// A detached start has no time limit in its line, because nobody waits for the speaking program.
std::string speak(const std::vector<std::string>& arguments) {
  std::string line = "detached [spd-say]";
  for (const std::string& argument : arguments) line += " [" + argument + "]";
  return line + " in=inherit out=null err=null";
}

// What the speech commands' child programs answer: `which`, the other waited run (the stop)
// and the detached start (the speaking program).
struct Answers {
  // The defaults describe a working system: program found, stop succeeded, speaking started. Tests
  // override just the field they are about.
  base::Result<int> which = 0;
  base::Result<int> stop = 0;
  base::Status speak = base::ok_status();
};

// Starts nothing and answers from `answers`, which a test may change between commands.
tamzo_test::RecordingStarter answering(const Answers& answers) {
  tamzo_test::RecordingStarter starter(nullptr);
  // Held by reference, so the Answers object must outlive the starter, and a later change to it
  // shows in the next run.
  starter.on_wait = [&answers](const Command& command) {
    return command.argv.at(0) == "which" ? answers.which : answers.stop;
  };
  starter.on_detached = [&answers](const Command&) { return answers.speak; };
  return starter;
}

// The argument is (rate - 1) * 100, rounded and kept within -90 to 100. 1.5 gives 50; 1.125 gives
// 12.5 and so 13; 0.05 gives -95 and so -90. Infinities end at the limits, and a value that is not
// a number gives "0", the normal speed.
TEST(SpeechPieces, RateArgument) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const struct {
    float rate;
    const char* expected;
  } cases[] = {
      {1.0f, "0"},
      {1.5f, "50"},
      {0.25f, "-75"},
      {2.0f, "100"},
      {3.0f, "100"},
      {std::numeric_limits<float>::max(), "100"},
      {kInf, "100"},
      {0.1f, "-90"},
      {0.05f, "-90"},
      {0.0f, "-90"},
      {-5.0f, "-90"},
      {-kInf, "-90"},
      {std::numeric_limits<float>::quiet_NaN(), "0"},
      // Halves go away from zero; nothing near zero is written "-0".
      {1.125f, "13"},
      {0.875f, "-13"},
      {1.375f, "38"},
      {0.999f, "0"},
      {1.004f, "0"},
      {1.006f, "1"},
      {1.9999f, "100"},
      {0.1001f, "-90"},
      {0.3333f, "-67"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tamzo::speech_rate_argument(c.rate), c.expected) << "rate " << c.rate;
  }
}

// Keeps what stands before the first "-" or "_". A tag that starts with a separator gives an empty
// string, which differs from an absent language: empty stays present, absent stays absent.
TEST(SpeechPieces, LanguageArgument) {
  const struct {
    std::optional<std::string> lang;
    std::optional<std::string> expected;
  } cases[] = {
      {"fa-IR", "fa"}, {"en_US", "en"}, {"en", "en"},         {"", ""},
      {"-x", ""},      {"_x", ""},      {"zh-Hant-TW", "zh"}, {"de_DE-x", "de"},
      {"fa-", "fa"},   {"-", ""},       {"x y", "x y"},       {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tamzo::speech_language_argument(c.lang), c.expected)
        << "lang " << c.lang.value_or("(absent)");
  }
}

// The limit counts code points, not bytes or visible characters: four characters of mixed width
// take 1 + 2 + 3 + 4 = 10 bytes. Invalid input is never repaired: a cut-off sequence counts as one
// and is kept whole, while each byte of an encoded surrogate counts by itself, so a limit of 1
// keeps just its first byte.
TEST(SpeechPieces, CutToCharacters) {
  const std::string ascii401 = repeat("a", 400) + "b";
  const struct {
    const char* name;
    std::string text;
    std::size_t limit;
    std::string expected;
  } cases[] = {
      {"401 ASCII", ascii401, 400, repeat("a", 400)},
      {"400 ASCII kept whole", repeat("a", 400), 400, repeat("a", 400)},
      {"shorter kept whole", "hello", 400, "hello"},
      {"empty", "", 400, ""},
      {"two-byte characters count once", repeat("\u00e9", 401), 400, repeat("\u00e9", 400)},
      {"three-byte characters count once", repeat("\u0645", 399) + "\u20ac\u20ac", 400,
       repeat("\u0645", 399) + "\u20ac"},
      {"four-byte characters count once", repeat("\U0001F600", 401), 400,
       repeat("\U0001F600", 400)},
      {"mixed widths", "a\u00e9\u20ac\U0001F600z", 4, "a\u00e9\u20ac\U0001F600"},
      {"a combining mark is its own character", "e\u0301e\u0301", 3, "e\u0301e"},
      {"white space is kept", "  a  b  ", 5, "  a  "},
      {"limit zero", "abc", 0, ""},
      {"a lone invalid byte counts once",
       "\xff\xfe"
       "abc",
       3,
       "\xff\xfe"
       "a"},
      {"a cut-off sequence counts once",
       "a\xe2\x82"
       "bc",
       2, "a\xe2\x82"},
      {"a cut-off sequence at the end", "ab\xf0\x9f\x98", 3, "ab\xf0\x9f\x98"},
      {"an encoded surrogate is not one character",
       "\xed\xa0\x80"
       "a",
       1, "\xed"},
      {"NUL counts as a character", std::string("a\0b", 3), 2, std::string("a\0", 2)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tamzo::cut_to_characters(c.text, c.limit), c.expected) << c.name;
  }
}

// Blank means empty or made up of Unicode white space alone. Zero width space, byte order mark,
// NUL and invalid bytes are not white space, so a text holding one of them still counts as
// something to say.
TEST(SpeechPieces, Blank) {
  const struct {
    const char* name;
    std::string text;
    bool expected;
  } cases[] = {
      {"empty", "", true},
      {"spaces", "   ", true},
      {"ASCII controls that are white space", "\t\n\v\f\r ", true},
      {"no-break space", "\u00a0", true},
      {"next line", "\u0085", true},
      {"ideographic space", "\u3000\u3000", true},
      {"line and paragraph separators", "\u2028\u2029", true},
      {"en quad to hair space", "\u2000\u2005\u200a", true},
      {"narrow no-break space", "\u202f", true},
      {"zero width space is not white space", "\u200b", false},
      {"byte order mark is not white space", "\ufeff", false},
      {"Mongolian vowel separator is not white space", "\u180e", false},
      {"a letter among spaces", "  a  ", false},
      {"a Persian letter", " \u0645 ", false},
      {"NUL", std::string(1, '\0'), false},
      {"an invalid byte", " \xff ", false},
      {"a cut-off space character", "\xe3\x80", false},
  };
  for (const auto& c : cases) EXPECT_EQ(tamzo::is_blank(c.text), c.expected) << c.name;
}

using Args = std::vector<std::string>;

// The recorded lines must be lookup, stop, speak, in that order. The "--" before the text keeps a
// text such as "-rf hello" from being read as options. An absent language leaves "-l" out, an
// empty one passes it with an empty value. The text is cut to 400 characters but not trimmed: "
// hi\n" arrives unchanged, while 400 letters followed by three blanks lose the blanks.
TEST(SpeechCommands, SpeakStopsThenStartsTheSpeakingProgram) {
  const struct {
    std::string text;
    std::optional<std::string> lang;
    float rate;
    Args expected;  // of the speaking spd-say
  } cases[] = {
      {"hello", std::nullopt, 1.0f, {"-r", "0", "--", "hello"}},
      {"-rf hello", "fa-IR", 1.5f, {"-r", "50", "-l", "fa", "--", "-rf hello"}},
      {"--", std::nullopt, 1.0f, {"-r", "0", "--", "--"}},
      {"x", "en_US", 0.25f, {"-r", "-75", "-l", "en", "--", "x"}},
      {"x", "", 2.0f, {"-r", "100", "-l", "", "--", "x"}},
      {"x", "-x", -5.0f, {"-r", "-90", "-l", "", "--", "x"}},
      {"  hi\n", "en", 3.0f, {"-r", "100", "-l", "en", "--", "  hi\n"}},
      {repeat("\u00e9", 401), std::nullopt, 1.0f, {"-r", "0", "--", repeat("\u00e9", 400)}},
      {repeat("w", 400) + "   ", std::nullopt, 1.0f, {"-r", "0", "--", repeat("w", 400)}},
  };
  for (const auto& c : cases) {
    const Answers answers;
    tamzo_test::RecordingStarter starter = answering(answers);
    // New for each case, so that no case meets a stop run left by the one before.
    tamzo::SpeechStopRun stop_run;
    EXPECT_EQ(describe(tamzo::tts_speak(stop_run, starter, c.text, c.lang, c.rate)), "null")
        << c.text;
    EXPECT_EQ(starter.lines(), (Args{kWhich, kStop, speak(c.expected)})) << c.text;
  }
}

// The lookup comes before the look at the text, so a blank text without a backend still gives the
// error. Blankness is judged after the cut: 400 blanks followed by "words" shrink to blanks, and
// nothing is spoken. In none of these cases does a stop run start, so speech already going is left
// alone.
TEST(SpeechCommands, SpeakWithoutBackendOrWithBlankTextStartsNothingMore) {
  const base::Error missing{"No such file or directory"};
  const struct {
    const char* name;
    std::string text;
    base::Result<int> which_answer;
    const char* expected;
  } cases[] = {
      {"no backend", "hello", 1, "error: no tts backend"},
      {"which killed by a signal", "hello", -1, "error: no tts backend"},
      {"which cannot start", "hello", missing, "error: no tts backend"},
      {"no backend and a blank text", "   ", 1, "error: no tts backend"},
      {"empty text", "", 0, "null"},
      {"blanks only", " \t\u00a0\u3000\n", 0, "null"},
      {"400 blanks then words", repeat(" ", 400) + "words", 0, "null"},
  };
  for (const auto& c : cases) {
    const Answers answers{.which = c.which_answer};
    tamzo_test::RecordingStarter starter = answering(answers);
    tamzo::SpeechStopRun stop_run;
    EXPECT_EQ(describe(tamzo::tts_speak(stop_run, starter, c.text, "en", 1.0f)), c.expected)
        << c.name;
    EXPECT_EQ(starter.lines(), Args{kWhich}) << c.name;
  }
}

// Old speech that cannot be stopped must not keep new speech from starting, so every outcome of
// the stop run is dropped. A speaking program that cannot start is reported with the starter's own
// error text.
TEST(SpeechCommands, SpeakIgnoresTheStopRunButNotTheSpeakingStart) {
  const base::Error missing{"No such file or directory"};
  const base::Status started = base::ok_status();
  const struct {
    const char* name;
    base::Result<int> stop_answer;
    base::Status speak_answer;
    const char* expected;
  } cases[] = {
      {"stop run exits with 1", 1, started, "null"},
      {"stop run killed by a signal", -1, started, "null"},
      {"stop run cannot start", missing, started, "null"},
      {"speaking program cannot start", 0, missing, "error: No such file or directory"},
  };
  for (const auto& c : cases) {
    const Answers answers{.stop = c.stop_answer, .speak = c.speak_answer};
    tamzo_test::RecordingStarter starter = answering(answers);
    tamzo::SpeechStopRun stop_run;
    EXPECT_EQ(describe(tamzo::tts_speak(stop_run, starter, "hi", std::nullopt, 1.0f)), c.expected)
        << c.name;
    EXPECT_EQ(starter.lines(), (Args{kWhich, kStop, speak({"-r", "0", "--", "hi"})})) << c.name;
  }
}

// Stopping gives null in every case, even without a backend; what differs is whether the stop run
// is started at all.
TEST(SpeechCommands, StopStartsTheseProgramsAndAnswersNull) {
  const base::Error missing{"No such file or directory"};
  const struct {
    const char* name;
    base::Result<int> which_answer;
    base::Result<int> stop_answer;
    Args expected_calls;
  } cases[] = {
      {"backend found", 0, 0, {kWhich, kStop}},
      {"stop run exits with 2", 0, 2, {kWhich, kStop}},
      {"stop run cannot start", 0, missing, {kWhich, kStop}},
      {"no backend", 1, 0, {kWhich}},
      {"which cannot start", missing, 0, {kWhich}},
  };
  for (const auto& c : cases) {
    const Answers answers{.which = c.which_answer, .stop = c.stop_answer};
    tamzo_test::RecordingStarter starter = answering(answers);
    tamzo::SpeechStopRun stop_run;
    EXPECT_EQ(describe(tamzo::tts_stop(stop_run, starter)), "null") << c.name;
    EXPECT_EQ(starter.lines(), c.expected_calls) << c.name;
  }
}

TEST(SpeechCommands, AHungStopRunIsWaitedForOnceAndNotStartedAgainWhileItGoes) {
  // The stop run does not end until the test lets it.
  std::atomic<int> runs{0};
  std::promise<void> release;
  // A shared future can be copied into the callback and waited on again; once released it stays
  // ready, so the second run ends at once.
  const std::shared_future<void> released = release.get_future().share();
  tamzo_test::RecordingStarter starter(nullptr);
  starter.on_wait = [&runs, released](const Command&) -> base::Result<int> {
    ++runs;
    released.wait();
    return 0;
  };
  starter.on_detached = tamzo_test::always(base::ok_status());
  // Declared after the counter and the starter and therefore destroyed before them, since a run
  // still going uses both.
  tamzo::SpeechStopRun run;
  const auto wait = std::chrono::milliseconds(20);
  // Starts the run and gives up on it after 20 ms; the run itself goes on in the background.
  tamzo::silence_speech(starter, run, wait);
  EXPECT_EQ(runs, 1);
  // The hour-long limit is the check: if any of these calls waited for the hung run again, the
  // test would not get past this line.
  for (int call = 0; call < 20; ++call) tamzo::silence_speech(starter, run, std::chrono::hours(1));
  EXPECT_EQ(runs, 1);

  release.set_value();
  // Without this wait the next call could still find the old run going and start nothing.
  run.finished.wait();
  tamzo::silence_speech(starter, run, std::chrono::hours(1));
  EXPECT_EQ(runs, 2);
}

// Both answers are kept, not just success: a program installed after a failed first lookup is not
// noticed by the same probe. Any `which` outcome other than a clean 0 counts as not found.
TEST(SpeechCommands, ProbeKeepsItsFirstAnswer) {
  const base::Error missing{"No such file or directory"};
  const struct {
    const char* name;
    base::Result<int> first;
    base::Result<int> later;
    bool expected;
  } cases[] = {
      {"found, then gone", 0, 1, true},
      {"found, then which cannot start", 0, missing, true},
      {"not found, then installed", 1, 0, false},
      {"which cannot start, then found", missing, 0, false},
  };
  for (const auto& c : cases) {
    tamzo::SpeechProbe probe;
    Answers answers{.which = c.first};
    tamzo_test::RecordingStarter starter = answering(answers);
    EXPECT_EQ(tamzo::probe_speech(probe, starter), c.expected) << c.name;
    answers.which = c.later;
    EXPECT_EQ(tamzo::probe_speech(probe, starter), c.expected) << c.name;
    EXPECT_EQ(tamzo::probe_speech(probe, starter), c.expected) << c.name;
    // Three calls, one lookup: the later two never reached the starter.
    EXPECT_EQ(starter.lines(), Args{kWhich}) << c.name;
    EXPECT_TRUE(probe.probed) << c.name;
  }
}

// The one test of the process-wide cache (CTest runs each test in a process of its own).
TEST(SpeechCommands, AvailableCachesForTheProcess) {
  Answers answers;
  tamzo_test::RecordingStarter starter = answering(answers);
  EXPECT_EQ(describe(tamzo::tts_available(starter)), "true");
  // A second lookup would now fail, so the "true" below can come from nowhere but the cache.
  answers.which = 1;
  EXPECT_EQ(describe(tamzo::tts_available(starter)), "true");
  // Checked before tts_speak, whose own lookup adds another line.
  EXPECT_EQ(starter.lines(), Args{kWhich});
  // tts_speak finds its backend afresh.
  tamzo::SpeechStopRun stop_run;
  EXPECT_EQ(describe(tamzo::tts_speak(stop_run, starter, "hi", std::nullopt, 1.0f)),
            "error: no tts backend");
}

// The run uses the starter from another thread, so destroying a SpeechStopRun has to wait for the
// run to end. Otherwise the callback could touch objects that are already gone.
TEST(SpeechCommands, AStopRunEndsBeforeItsOwnerDoes) {
  std::atomic<bool> run_ended{false};
  tamzo_test::RecordingStarter starter(nullptr);
  starter.on_wait = [&run_ended](const Command&) -> base::Result<int> {
    // Outlasts the wait for it, then ends by itself as its time limit would end it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    run_ended = true;
    return 0;
  };
  {
    tamzo::SpeechStopRun stop_run;
    // With no time to wait, the call returns while the run still sleeps; the end of the block is
    // then what has to wait.
    tamzo::silence_speech(starter, stop_run, std::chrono::milliseconds(0));
  }
  EXPECT_TRUE(run_ended);
}

// ---- real `which` and the stand-in spd-say ----

using tamzo_test::ScopedEnv;

// Gives an absolute path with links resolved, because it becomes the target of a link in another
// folder, where a relative path would point elsewhere. An empty string means the program was not
// found.
std::string real_program(std::string_view name) {
  const char* path = std::getenv("PATH");
  auto found =
      platform::find_program(name, path ? std::optional<std::string_view>(path) : std::nullopt);
  return found ? std::filesystem::canonical(found.value()).string() : std::string();
}

// PATH holds one folder: the real `which`, and the stand-in spd-say when installed.
class SpeechProgramsTest : public ::testing::Test {
 protected:
  // The members below are initialised before this body runs, so `which_` was looked up on the
  // original PATH although PATH already names the new folder.
  SpeechProgramsTest() {
    std::filesystem::create_directories(bin_);
    if (!which_.empty()) std::filesystem::create_symlink(which_, bin_ / "which");
  }

  // Skipping here keeps the test body from running. On a system without `which`, every lookup
  // would fail and the tests would say nothing about the speech commands.
  void SetUp() override {
    if (!std::filesystem::exists(bin_ / "which")) GTEST_SKIP() << "no which on PATH";
  }

  // Creating the link throws if it exists already, so a second install needs remove_spd_say()
  // first.
  void install_spd_say() {
    std::filesystem::create_symlink(TAMZO_STAND_INS_DIR "/spd-say", bin_ / "spd-say");
  }
  void remove_spd_say() { std::filesystem::remove(bin_ / "spd-say"); }

  // The recorded runs of the stand-in, each its argument vector.
  std::vector<Args> calls() const {
    std::vector<Args> runs;
    Args arguments;
    std::istringstream in(tamzo_test::read_file(log_));
    for (std::string line; std::getline(in, line);) {
      // The log has one argument per line, and this marker closes a run: "-C" followed by the
      // marker gives {{"-C"}}. Arguments without a closing marker are left out, so a run still
      // being written is not counted.
      if (line == "---- spd-say") {
        runs.push_back(arguments);
        arguments.clear();
      } else {
        arguments.push_back(line);
      }
    }
    return runs;
  }

  // Waits (bounded, as a guard against hanging) until `count` runs are recorded.
  std::vector<Args> wait_for_calls(std::size_t count) const {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto runs = calls();
    // Needed because the speaking program is detached: tts_speak returns before that program has
    // written its record. After the time limit the runs found so far are returned, and the
    // caller's comparison shows what is missing.
    while (runs.size() < count && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      runs = calls();
    }
    return runs;
  }

  // The order of these members matters. The folder comes first because the paths are built from
  // it, and the programs are looked up before `path_` replaces PATH.
  tamzo_test::ScratchDir dir_;
  std::filesystem::path bin_ = dir_.path() / "bin";
  std::filesystem::path log_ = dir_.path() / "log";
  std::string which_ = real_program("which");  // before PATH changes
  std::string sleep_ = real_program("sleep");  // for the stand-in that hangs
  ScopedEnv path_{"PATH", bin_.string()};
  ScopedEnv log_variable_{"TAMZO_STANDIN_LOG", log_.string()};
  ScopedEnv exit_variable_{"TAMZO_STANDIN_SPD_SAY_EXIT", "0"};
  platform::ProcessStarter& starter_ = platform::system_process_starter();
  // Last, so it is destroyed first: a stop run still going ends while the folder, the variables
  // and the log are in place.
  tamzo::SpeechStopRun stop_run_;
};

using Runs = std::vector<Args>;

TEST_F(SpeechProgramsTest, SpeakPassesTheTextAfterDoubleDash) {
  install_spd_say();
  const struct {
    std::string text;
    std::optional<std::string> lang;
    float rate;
    Args expected;
  } cases[] = {
      {"-rf hello", "fa-IR", 1.5f, {"-r", "50", "-l", "fa", "--", "-rf hello"}},
      {"--help", std::nullopt, 1.0f, {"-r", "0", "--", "--help"}},
      {"\u0633\u0644\u0627\u0645 dünya",
       "en_US",
       3.0f,
       {"-r", "100", "-l", "en", "--", "\u0633\u0644\u0627\u0645 dünya"}},
  };
  for (const auto& c : cases) {
    // Starts each case with an empty log; without this the count of two would be met by the runs
    // of the case before.
    std::filesystem::remove(log_);
    EXPECT_EQ(describe(tamzo::tts_speak(stop_run_, starter_, c.text, c.lang, c.rate)), "null")
        << c.text;
    EXPECT_EQ(wait_for_calls(2), (Runs{{"-C"}, c.expected})) << c.text;
  }
}

TEST_F(SpeechProgramsTest, FailingStopRunIsIgnored) {
  install_spd_say();
  // Overrides the fixture's "0" for the rest of this test, for the stop run and the speaking run
  // alike.
  ScopedEnv failing{"TAMZO_STANDIN_SPD_SAY_EXIT", "3"};
  EXPECT_EQ(describe(tamzo::tts_speak(stop_run_, starter_, "hi", std::nullopt, 1.0f)), "null");
  EXPECT_EQ(wait_for_calls(2), (Runs{{"-C"}, {"-r", "0", "--", "hi"}}));
  EXPECT_EQ(describe(tamzo::tts_stop(stop_run_, starter_)), "null");
  EXPECT_EQ(wait_for_calls(3), (Runs{{"-C"}, {"-r", "0", "--", "hi"}, {"-C"}}));
}

TEST_F(SpeechProgramsTest, AnOwnerEndingWhileItsStopRunHangsEndsThatRunFirst) {
  install_spd_say();
  // PATH holds one folder, so the hanging script finds `sleep` only through the link made below.
  ASSERT_FALSE(sleep_.empty()) << "no sleep on PATH";
  std::filesystem::create_symlink(sleep_, bin_ / "sleep");
  const std::filesystem::path hung = dir_.path() / "hung";
  ScopedEnv hang{"TAMZO_STANDIN_SPD_SAY_HANG_STOP", hung.string()};
  pid_t pid = 0;
  {
    tamzo::SpeechStopRun stop_run;
    // Comes back although the stop run hangs, because the wait for that run is shorter than the
    // run's own time limit.
    EXPECT_EQ(describe(tamzo::tts_stop(stop_run, starter_)), "null");
    // Waits (bounded, as a guard against hanging) until the stand-in has told its id.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (tamzo_test::read_file(hung).empty() && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid = std::atoi(tamzo_test::read_file(hung).c_str());
    // Must be fatal: kill() with id 0 addresses the test's own process group and would succeed.
    ASSERT_GT(pid, 0);
    // Signal 0 delivers nothing and just reports whether the process exists.
    EXPECT_EQ(::kill(pid, 0), 0) << "the stop run is still going";
  }
  // The run had its time limit: the hung program was killed and reaped before the state went.
  const int signalled = ::kill(pid, 0);
  // Saved at once, since the checks below may run library code that changes errno.
  const int error = errno;
  EXPECT_EQ(signalled, -1);
  // A killed program that nobody had waited for would still have its id, so this error proves that
  // it was reaped as well.
  EXPECT_EQ(error, ESRCH);
  EXPECT_EQ(calls(), (Runs{{"-C"}}));
}

// The real `which` runs and finds nothing. The absent log shows that no spd-say was started,
// neither for the stop nor for the speech.
TEST_F(SpeechProgramsTest, WithoutSpdSayNothingRuns) {
  EXPECT_EQ(describe(tamzo::tts_speak(stop_run_, starter_, "hello", "en", 1.0f)),
            "error: no tts backend");
  EXPECT_EQ(describe(tamzo::tts_stop(stop_run_, starter_)), "null");
  tamzo::SpeechProbe probe;
  EXPECT_FALSE(tamzo::probe_speech(probe, starter_));
  EXPECT_FALSE(std::filesystem::exists(log_));
}

// The program is installed here, so the missing log comes from the blank text alone; not even the
// stop run happens.
TEST_F(SpeechProgramsTest, BlankTextStartsNothing) {
  install_spd_say();
  EXPECT_EQ(describe(tamzo::tts_speak(stop_run_, starter_, " \u3000\n", std::nullopt, 1.0f)),
            "null");
  EXPECT_FALSE(std::filesystem::exists(log_));
}

// An argument vector cannot carry a NUL, so the start is refused with an error instead of speaking
// a shortened text. The refusal comes after the stop run, which is why "-C" is in the log: earlier
// speech is silenced all the same.
TEST_F(SpeechProgramsTest, NulInTextIsRefused) {
  install_spd_say();
  EXPECT_EQ(
      describe(tamzo::tts_speak(stop_run_, starter_, std::string("a\0b", 3), std::nullopt, 1.0f)),
      "error: argument contains a NUL character");
  EXPECT_EQ(calls(), (Runs{{"-C"}}));
}

// Two probes keep opposite answers while the program comes and goes, and the commands follow the
// real state each time.
TEST_F(SpeechProgramsTest, ProbeKeepsTheFirstAnswerWhileCommandsLookAfresh) {
  install_spd_say();
  tamzo::SpeechProbe found;
  EXPECT_TRUE(tamzo::probe_speech(found, starter_));
  remove_spd_say();
  EXPECT_TRUE(tamzo::probe_speech(found, starter_));
  EXPECT_EQ(describe(tamzo::tts_speak(stop_run_, starter_, "hi", std::nullopt, 1.0f)),
            "error: no tts backend");

  tamzo::SpeechProbe missing;
  EXPECT_FALSE(tamzo::probe_speech(missing, starter_));
  install_spd_say();
  EXPECT_FALSE(tamzo::probe_speech(missing, starter_));
  EXPECT_EQ(describe(tamzo::tts_stop(stop_run_, starter_)), "null");
  EXPECT_EQ(describe(tamzo::tts_speak(stop_run_, starter_, "hi", std::nullopt, 1.0f)), "null");
  // One stop run from tts_stop, then the stop and the speech from the last tts_speak. The earlier
  // tts_speak found no program and left no record.
  EXPECT_EQ(wait_for_calls(3), (Runs{{"-C"}, {"-C"}, {"-r", "0", "--", "hi"}}));
}

}  // namespace
