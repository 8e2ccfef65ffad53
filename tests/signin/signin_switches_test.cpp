// The sign-in switches: which argument counts, and what each run prints and exits with.
#include "src/signin/signin_switches.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared-signin/signout_stamp.h"
#include "signin_bench.h"

namespace tamzo_test {
namespace {

using tamzo::SigninSwitch;

// An argument must match a switch byte for byte: another case, a leading space, a single dash, an
// appended "=1" or a stray byte all make it count for nothing. When both switches are given, the
// state is chosen in either order, so the run that changes nothing wins.
TEST(SigninSwitches, OnlyWholeArgumentsCountAndTheStateWins) {
  const struct {
    std::vector<std::string_view> arguments;
    SigninSwitch expected;
  } cases[] = {
      {{"shell"}, SigninSwitch::kNone},
      {{"shell", "--tamzo-signin-state"}, SigninSwitch::kState},
      {{"shell", "--tamzo-signout"}, SigninSwitch::kSignOut},
      {{"shell", "--tamzo-signout", "--tamzo-signin-state"}, SigninSwitch::kState},
      {{"shell", "--tamzo-signin-state", "--tamzo-signout"}, SigninSwitch::kState},
      {{"shell", "https://localhost/app/x", "--tamzo-signout"}, SigninSwitch::kSignOut},
      {{"--tamzo-signout"}, SigninSwitch::kSignOut},  // the program's path counts too
      {{"shell", "--TAMZO-SIGNOUT"}, SigninSwitch::kNone},
      {{"shell", "--tamzo-signout=1"}, SigninSwitch::kNone},
      {{"shell", "-tamzo-signin-state"}, SigninSwitch::kNone},
      {{"shell", " --tamzo-signout"}, SigninSwitch::kNone},
      {{"shell", "--tamzo-signin-stat"}, SigninSwitch::kNone},
      {{"shell", "--tamzo-signout\xff"}, SigninSwitch::kNone},
  };
  for (const auto& c : cases) {
    std::string shown;
    // Brackets keep argument borders and stray spaces visible in a failure message, as in
    // "[shell][ --tamzo-signout]".
    for (std::string_view a : c.arguments) shown.append("[").append(a).append("]");
    EXPECT_EQ(tamzo::find_signin_switch(c.arguments), c.expected) << shown;
  }
}

TEST(SigninSwitches, PrintOneLineAndTheExitCode) {
  // The rows fill these fields by position, so a field inserted in the middle shifts the values
  // after it.
  struct Case {
    const char* what;
    SigninSwitch which;
    std::optional<std::string> stored;
    std::optional<std::string> read_error;
    bool hold_lock = false;
    // A state query exits with 0 whatever it finds, while a sign-out that did not go through exits
    // with 2.
    int exit_code;
    bool on_standard_error;
    std::string line;
    bool stamp_written;
  };
  // A vault that can't be read is reported by the state switch as signed out, not as an error. The
  // state switch also answers while the lock is held, whereas a sign-out then fails with "busy".
  const Case cases[] = {
      {"state, a valid record", SigninSwitch::kState, kStoredRecord, std::nullopt, false, 0, false,
       "shared sign-in: signed in", false},
      {"state, an invalid record", SigninSwitch::kState, R"({"v":1})", std::nullopt, false, 0,
       false, "shared sign-in: signed out", false},
      {"state, no record", SigninSwitch::kState, std::nullopt, std::nullopt, false, 0, false,
       "shared sign-in: signed out", false},
      {"state, a vault error", SigninSwitch::kState, kStoredRecord, "no bus", false, 0, false,
       "shared sign-in: signed out", false},
      {"state, lock held: no lock taken", SigninSwitch::kState, kStoredRecord, std::nullopt, true,
       0, false, "shared sign-in: signed in", false},
      {"sign-out, a valid record", SigninSwitch::kSignOut, kStoredRecord, std::nullopt, false, 0,
       false, "shared sign-in: signed out (record removed)", true},
      {"sign-out, no record", SigninSwitch::kSignOut, std::nullopt, std::nullopt, false, 0, false,
       "shared sign-in: signed out (no record)", true},
      {"sign-out, lock held", SigninSwitch::kSignOut, kStoredRecord, std::nullopt, true, 2, true,
       "shared sign-in: sign-out failed (busy)", false},
      {"sign-out, a vault error", SigninSwitch::kSignOut, kStoredRecord, "no bus", false, 2, true,
       "shared sign-in: sign-out failed (no-vault)", false},
  };
  for (const Case& c : cases) {
    Bench bench;
    // The switches do not ask the switch of the shared sign-in.
    ScopedEnv switch_env("TAMZO_SHARED_SIGNIN", "0");
    if (c.stored) bench.store(*c.stored);
    bench.vault.read_error = c.read_error;
    bench.server.reply("/api/auth/logout", {200, "", {}});
    if (c.hold_lock) bench.hold_lock();
    std::optional<tamzo::SwitchReport> report;
    const std::string logged =
        standard_error_of([&] { report = tamzo::run_signin_switch(c.which, bench.context()); });
    EXPECT_EQ(report->exit_code, c.exit_code) << c.what;
    // The run returns its line and the choice of stream in the report and prints nothing to
    // standard error itself, which is why the captured text below must be empty even for failures.
    EXPECT_EQ(report->on_standard_error, c.on_standard_error) << c.what;
    EXPECT_EQ(report->line, c.line) << c.what;
    EXPECT_EQ(logged, "") << c.what << ": the switches write no sign-in log";
    // The stamp appears for a sign-out that succeeds, with or without a record, and never for a
    // state query.
    EXPECT_EQ(std::filesystem::exists(bench.stamp_file()), c.stamp_written) << c.what;
    if (c.which == SigninSwitch::kState) {
      // The state switch only reads: the entry stays as stored, even an invalid one, which a
      // sign-out would delete.
      EXPECT_EQ(bench.entry(), c.stored) << c.what;
      EXPECT_TRUE(bench.requests().empty()) << c.what;
    }
  }
}

}  // namespace
}  // namespace tamzo_test
