// What every sign-in operation carries, built afresh by each job.
#pragma once

#include <chrono>
#include <string>

#include "platform/credential_vault.h"
#include "shared-signin/device_lock.h"
#include "shared-signin/signin_dir.h"
#include "shared-signin/signin_http.h"

namespace tamzo::signin {

inline constexpr std::string_view kVaultAccount = "shared";

struct SharedSigninContext {
  platform::CredentialVault& vault;
  LockRenewer& lock_renewer;  // outlives the job: renews the device lock of every job
  std::string vault_service;  // the build's shared sign-in service name
  std::string vault_account;  // "shared"
  SigninDir dir;
  std::chrono::milliseconds lock_wait{kLockWait};
  SigninHttpClient client;
};

// The context with `vault`, `lock_renewer`, the build's service name, the directory of this
// process's environment, the 3-second lock wait and the default sign-in HTTP client.
SharedSigninContext make_shared_signin_context(platform::CredentialVault& vault,
                                               LockRenewer& lock_renewer);

}  // namespace tamzo::signin
