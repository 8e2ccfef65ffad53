#include "src/signin/signin_switches.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "shared-signin/vault_record.h"
#include "src/signin/system_vault.h"
#include "tamzo/build_settings.h"

namespace tamzo {
namespace {

constexpr std::string_view kStateSwitch = "--tamzo-signin-state";
constexpr std::string_view kSignOutSwitch = "--tamzo-signout";

// The state query reads the vault only: its context carries no HTTP client, so that this
// file needs nothing of the network code, and takes no lock for `lock_renewer` to renew.
signin::SharedSigninContext state_query_context(signin::LockRenewer& lock_renewer) {
  return signin::SharedSigninContext{system_vault(),
                                     lock_renewer,
                                     std::string(settings::kVaultService),
                                     std::string(signin::kVaultAccount),
                                     signin::shared_signin_dir(),
                                     signin::kLockWait,
                                     {}};
}

}  // namespace

SigninSwitch find_signin_switch(std::span<const std::string_view> arguments) {
  const auto given = [&arguments](std::string_view name) {
    return std::find(arguments.begin(), arguments.end(), name) != arguments.end();
  };
  if (given(kStateSwitch)) return SigninSwitch::kState;
  if (given(kSignOutSwitch)) return SigninSwitch::kSignOut;
  return SigninSwitch::kNone;
}

SwitchReport signin_state_report(const signin::SharedSigninContext& context) {
  const auto record = signin::read_shared_record(context);
  const bool signed_in = record.ok() && record.value().has_value();
  return {0, false, signed_in ? "shared sign-in: signed in" : "shared sign-in: signed out"};
}

int print_switch_report(const SwitchReport& report) {
  std::FILE* stream = report.on_standard_error ? stderr : stdout;
  std::fputs((report.line + "\n").c_str(), stream);
  std::fflush(stream);
  return report.exit_code;
}

std::optional<int> run_state_switch(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv, argv + std::max(argc, 0));
  if (find_signin_switch(arguments) != SigninSwitch::kState) return std::nullopt;
  signin::LockRenewer lock_renewer;
  return print_switch_report(signin_state_report(state_query_context(lock_renewer)));
}

}  // namespace tamzo
