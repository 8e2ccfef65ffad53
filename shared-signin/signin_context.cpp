/*
 * Fills one context from the build's settings, this process's environment and the default HTTP
 * client; the vault and the lock renewer are held by reference, so both must outlive the context.
 */
#include "shared-signin/signin_context.h"

#include "tamzo/build_settings.h"

namespace tamzo::signin {

SharedSigninContext make_shared_signin_context(platform::CredentialVault& vault,
                                               LockRenewer& lock_renewer) {
  return SharedSigninContext{vault,
                             lock_renewer,
                             std::string(tamzo::settings::kVaultService),
                             std::string(kVaultAccount),
                             shared_signin_dir(),
                             kLockWait,
                             signin_http_client()};
}

}  // namespace tamzo::signin
