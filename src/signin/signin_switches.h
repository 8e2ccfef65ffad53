// The command-line switches of the shared sign-in: --tamzo-signin-state and --tamzo-signout
// print one line and end the program before any window or display is touched.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shared-signin/signin_context.h"

namespace tamzo {

enum class SigninSwitch { kNone, kState, kSignOut };

// Which switch the arguments (the program's path included) ask for: only whole arguments
// count, exactly as written, anywhere; the state switch wins over the sign-out.
SigninSwitch find_signin_switch(std::span<const std::string_view> arguments);

struct SwitchReport {
  int exit_code = 0;
  bool on_standard_error = false;
  std::string line;  // without its line feed
};

// The state query (no lock, no request) or sign-out everywhere, and what to print.
SwitchReport run_signin_switch(SigninSwitch which, const signin::SharedSigninContext& context);

// The state query alone; it needs none of the network code that the sign-out needs.
SwitchReport signin_state_report(const signin::SharedSigninContext& context);

// Prints the report's line where it belongs and gives its exit code.
int print_switch_report(const SwitchReport& report);

// nullopt when no switch is on the command line. Otherwise runs it with this machine's
// context, prints its line and gives the exit code: 0, or 2 when the sign-out failed.
std::optional<int> run_signin_switches(int argc, char** argv);

// As run_signin_switches, for the state switch only (nullopt for any other command line).
std::optional<int> run_state_switch(int argc, char** argv);

}  // namespace tamzo
