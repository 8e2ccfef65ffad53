#include "src/signin/system_vault.h"

#include <string>

#include "shared-signin/vault_record.h"

namespace tamzo {

platform::CredentialVault& system_vault() {
  static platform::SecretServiceVault vault{std::string(signin::kVaultItemLabel)};
  return vault;
}

}  // namespace tamzo
