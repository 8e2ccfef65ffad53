#include "src/signin/signin_job_context.h"

#include <string>

#include "platform/credential_vault.h"
#include "shared-signin/vault_record.h"

namespace tamzo {

signin::SharedSigninContext system_signin_context() {
  static platform::SecretServiceVault vault{std::string(signin::kVaultItemLabel)};
  return signin::make_shared_signin_context(vault);
}

}  // namespace tamzo
