#include <algorithm>
#include <vector>

#include "shared-signin/sign_out.h"
#include "shared-signin/signin_error.h"
#include "src/signin/signin_job_context.h"
#include "src/signin/signin_switches.h"

namespace tamzo {

SwitchReport run_signin_switch(SigninSwitch which, const signin::SharedSigninContext& context) {
  if (which == SigninSwitch::kState) return signin_state_report(context);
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
  signin::LockRenewer lock_renewer;
  return print_switch_report(run_signin_switch(which, system_signin_context(lock_renewer)));
}

}  // namespace tamzo
