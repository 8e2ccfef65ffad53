// The operating system's credential vault: one secret per (service, account) entry.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform {

struct VaultEntryId {
  std::string service;
  std::string account;
};

class CredentialVault {
 public:
  virtual ~CredentialVault() = default;
  // The entry's secret; nullopt when there is no such entry; an error when the vault cannot
  // be asked (no vault service, a locked collection, a bus failure).
  virtual Result<std::optional<std::string>> read(const VaultEntryId& entry) = 0;
  // Creates the entry or replaces its secret.
  virtual Status write(const VaultEntryId& entry, std::string_view secret) = 0;
  // Deletes the entry; a missing entry is success.
  virtual Status remove(const VaultEntryId& entry) = 0;
};

// The Secret Service vault of the user's session (libsecret).
CredentialVault& secret_service_vault();

}  // namespace platform
