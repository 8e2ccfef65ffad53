// The sign-in commands' own course: the caller and switch checks before any job, the state
// query, and the road through the runtime's blocking pool.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "framework/runtime/runtime.h"
#include "signin_bench.h"
#include "src/signin/signin_commands.h"

namespace tamzo_test {
namespace {

using tamzo::CommandResult;

// Runs the state, mint, share and forget commands against a bench with a fake vault and a local
// server, and flattens each result into one string that a table row can compare. Refusals come
// first: a foreign page gets an error from state, mint and share, and a switched-off sign-in
// answers false before the vault or a job is touched. The other commands then run their job
// through the runtime, where a job that throws becomes the answer "error: worker". Log output and
// side effects are checked next to each answer.
std::string answer_text(const CommandResult& result) {
  if (!result.ok()) return "error: " + result.error();
  return result.value().dump();
}

TEST(SigninState, AnswersFromTheVaultOnTheOwnPageWithTheSharedSigninOn) {
  struct Case {
    const char* what;
    bool own_page;
    // The value is trimmed and then compared with "0": " 0\n" switches off, while "00" and an
    // empty value leave the sign-in on.
    std::optional<std::string> switch_value;  // TAMZO_SHARED_SIGNIN
    std::optional<std::string> stored;
    std::optional<std::string> read_error;
    std::string answer;
    // Zero reads show that the command answered before it looked in the vault, even though a valid
    // record was stored.
    int reads;
  };
  const Case cases[] = {
      {"a valid record", true, std::nullopt, kStoredRecord, std::nullopt, R"({"signed_in":true})",
       1},
      {"not the own page", false, std::nullopt, kStoredRecord, std::nullopt, "error: no", 0},
      {"switched off", true, "0", kStoredRecord, std::nullopt, R"({"signed_in":false})", 0},
      {"switched off, spaced", true, " 0\n", kStoredRecord, std::nullopt, R"({"signed_in":false})",
       0},
      {"two zeros is on", true, "00", kStoredRecord, std::nullopt, R"({"signed_in":true})", 1},
      {"empty is on", true, "", kStoredRecord, std::nullopt, R"({"signed_in":true})", 1},
      {"no record", true, std::nullopt, std::nullopt, std::nullopt, R"({"signed_in":false})", 1},
      {"a record that fails its checks", true, std::nullopt,
       R"({"v":1,"user_id":"u.1","refresh_token":"stored-refresh-0001"})", std::nullopt,
       R"({"signed_in":false})", 1},
      {"a vault error", true, std::nullopt, kStoredRecord, "no secret service",
       R"({"signed_in":false})", 1},
  };
  for (const Case& c : cases) {
    // A new bench for each row starts the vault's counters and the request list afresh.
    Bench bench;
    ScopedEnv switch_env("TAMZO_SHARED_SIGNIN", c.switch_value);
    if (c.stored) bench.store(*c.stored);
    bench.vault.read_error = c.read_error;
    // The result is assigned inside the lambda whose standard error is captured, so it starts out
    // empty and is filled by the time it is read.
    std::optional<CommandResult> result;
    const std::string logged =
        standard_error_of([&] { result = tamzo::tamzo_signin_state(c.own_page, bench.maker()); });
    EXPECT_EQ(answer_text(*result), c.answer) << c.what;
    EXPECT_EQ(bench.vault.reads, c.reads) << c.what;
    // A vault error stays silent here: the page gets signed_in false and no line is logged.
    EXPECT_EQ(logged, "") << c.what;
    // The bench creates this directory only when a test holds the lock or writes a stamp, so its
    // presence here would come from the command.
    EXPECT_FALSE(std::filesystem::exists(bench.dir())) << c.what << ": no lock is taken";
    EXPECT_TRUE(bench.requests().empty()) << c.what;
  }
}

enum class Command { kMint, kShare, kForget };

// Forget takes no own_page argument, so that flag has no effect on its rows; they expect the same
// answer for either value.
CommandResult run_command(Command command, bool own_page, fw::Runtime& runtime,
                          const tamzo::MakeSigninContext& make_context) {
  switch (command) {
    case Command::kMint:
      return tamzo::tamzo_signin_mint(own_page, "access-1", runtime, make_context);
    case Command::kShare:
      return tamzo::tamzo_signin_share(own_page, "ticket-from-page-01", runtime, make_context);
    case Command::kForget:
      return tamzo::run_signin_blocking(runtime, make_context);
  }
  // Each enumerator returns above, so this line is reached only by a value outside the enum.
  return base::Error{"unknown"};
}

TEST(SigninTasks, CheckTheCallerAndTheSwitchBeforeAnyJob) {
  struct Case {
    const char* what;
    Command command;
    bool own_page;
    std::optional<std::string> switch_value;
    std::string answer;
  };
  const Case cases[] = {
      {"mint off the own page", Command::kMint, false, std::nullopt, "error: no"},
      {"share off the own page", Command::kShare, false, std::nullopt, "error: no"},
      {"mint switched off", Command::kMint, true, "0", "false"},
      {"share switched off", Command::kShare, true, "\t0 ", "false"},
      {"forget switched off", Command::kForget, true, "0", "false"},
      {"forget switched off, any caller", Command::kForget, false, "0", "false"},
  };
  fw::Runtime runtime(2);
  for (const Case& c : cases) {
    Bench bench;
    ScopedEnv switch_env("TAMZO_SHARED_SIGNIN", c.switch_value);
    // With a record in place, a forget that ran despite the switch would be caught by the
    // unchanged-entry check below.
    bench.store(kStoredRecord);
    std::optional<CommandResult> result;
    const std::string logged = standard_error_of(
        [&] { result = run_command(c.command, c.own_page, runtime, bench.maker()); });
    EXPECT_EQ(answer_text(*result), c.answer) << c.what;
    // The counter goes up each time the maker is called, and the bench resets it after its own
    // start-up request, so 0 means that no context was asked for.
    EXPECT_EQ(bench.contexts_made, 0) << c.what << ": no job ran";
    EXPECT_EQ(logged, "") << c.what;
    EXPECT_EQ(bench.entry(), kStoredRecord) << c.what;
    EXPECT_FALSE(std::filesystem::exists(bench.dir())) << c.what << ": no lock, no stamp";
  }
}

TEST(SigninTasks, RunTheirJobOnThePoolAndAnswerWorkerWhenItDoesNotComplete) {
  struct Case {
    const char* what;
    Command command;
    bool own_page;
    bool job_throws;
    std::string answer;
    // The message without its prefix; empty means that no sign-in line is expected.
    std::string logged;
  };
  const Case cases[] = {
      {"mint", Command::kMint, true, false, "true", "mint: shared record written"},
      {"share", Command::kShare, true, false, "true", "adopt: shared record written"},
      {"forget", Command::kForget, true, false, "true", "forget: record removed"},
      {"forget from any caller", Command::kForget, false, false, "true", "forget: record removed"},
      {"mint, lost job", Command::kMint, true, true, "error: worker", ""},
      {"share, lost job", Command::kShare, true, true, "error: worker", ""},
      {"forget, lost job", Command::kForget, true, true, "error: worker", ""},
  };
  fw::Runtime runtime(2);
  for (const Case& c : cases) {
    Bench bench;
    ScopedEnv switch_env("TAMZO_SHARED_SIGNIN", std::nullopt);
    bench.store(kStoredRecord);
    // The replies are set for every row, whichever of them its command asks for. The new user u-9
    // differs from the stored u-1.
    bench.server.reply("/api/sso/ticket", {200, R"({"ticket":"ticket-0123456789abcdef"})", {}});
    bench.server.reply(
        "/api/sso/client-session",
        {200, R"({"user":{"id":"u-9"},"token":"a","refreshToken":"minted-refresh-01"})", {}});
    bench.server.reply("/api/auth/logout", {200, "", {}});
    tamzo::MakeSigninContext make_context = bench.maker();
    if (c.job_throws) {
      // Throwing while the context is made breaks the job at its start. The caller sees "error:
      // worker" and not the exception's text.
      make_context = []() -> tamzo::signin::SharedSigninContext {
        throw std::runtime_error("the job broke");
      };
    }
    std::optional<CommandResult> result;
    const std::string logged = standard_error_of(
        [&] { result = run_command(c.command, c.own_page, runtime, make_context); });
    EXPECT_EQ(answer_text(*result), c.answer) << c.what;
    // The sign-in lines only: the runtime reports a failed job in its own words.
    const std::size_t at = logged.find("[tamzo-signin] ");
    // Everything from the first prefix to the end is kept, so the comparison also fails on a
    // second sign-in line. For mint it expects "[tamzo-signin] mint: shared record written" and a
    // newline.
    const std::string sign_in_lines = at == std::string::npos ? "" : logged.substr(at);
    EXPECT_EQ(sign_in_lines, c.logged.empty() ? "" : log_line(c.logged)) << c.what;
  }
}

}  // namespace
}  // namespace tamzo_test
