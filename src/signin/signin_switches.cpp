#include "src/signin/signin_switches.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "shared-signin/sign_out.h"
#include "shared-signin/signin_error.h"
#include "shared-signin/vault_record.h"
#include "src/signin/signin_job_context.h"

namespace tamzo {
namespace {

constexpr std::string_view kStateSwitch = "--tamzo-signin-state";
constexpr std::string_view kSignOutSwitch = "--tamzo-signout";

}  // namespace

SigninSwitch find_signin_switch(std::span<const std::string_view> arguments) {
  const auto given = [&arguments](std::string_view name) {
    return std::find(arguments.begin(), arguments.end(), name) != arguments.end();
  };
  if (given(kStateSwitch)) return SigninSwitch::kState;
  if (given(kSignOutSwitch)) return SigninSwitch::kSignOut;
  return SigninSwitch::kNone;
}

SwitchReport run_signin_switch(SigninSwitch which, const signin::SharedSigninContext& context) {
  if (which == SigninSwitch::kState) {
    const auto record = signin::read_shared_record(context);
    const bool signed_in = record.ok() && record.value().has_value();
    return {0, false, signed_in ? "shared sign-in: signed in" : "shared sign-in: signed out"};
  }
  const base::Result<bool, signin::SigninError> signed_out = signin::sign_out_everywhere(context);
  if (!signed_out.ok()) {
    return {
        2, true,
        "shared sign-in: sign-out failed (" + signin::signin_error_word(signed_out.error()) + ")"};
  }
  return {0, false,
          signed_out.value() ? "shared sign-in: signed out (record removed)"
                             : "shared sign-in: signed out (no record)"};
}

std::optional<int> run_signin_switches(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv, argv + std::max(argc, 0));
  const SigninSwitch which = find_signin_switch(arguments);
  if (which == SigninSwitch::kNone) return std::nullopt;
  const SwitchReport report = run_signin_switch(which, system_signin_context());
  std::FILE* stream = report.on_standard_error ? stderr : stdout;
  std::fputs((report.line + "\n").c_str(), stream);
  std::fflush(stream);
  return report.exit_code;
}

}  // namespace tamzo
