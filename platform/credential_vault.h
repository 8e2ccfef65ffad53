// The operating system's credential vault: one secret per (service, account) entry.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"

namespace platform {

// Limits of a Windows generic credential, applied on every platform so that each accepts the
// same entries. Lengths are in UTF-16 code units; the target name is account "." service.
inline constexpr std::size_t kVaultMaxSecretUnits = 1280;  // 2560 bytes of UTF-16
inline constexpr std::size_t kVaultMaxAccountUnits = 513;
inline constexpr std::size_t kVaultMaxTargetUnits = 32767;

struct VaultEntryId {
  std::string service;
  std::string account;
};

class CredentialVault {
 public:
  virtual ~CredentialVault() = default;
  // The entry's secret; nullopt when there is no such entry; an error when the vault cannot
  // be asked (no vault service, a locked collection, a bus failure) or the stored secret is
  // not UTF-8 (a NUL in it is text).
  virtual base::Result<std::optional<std::string>> read(const VaultEntryId& entry) = 0;
  // Creates the entry or replaces its secret. A secret that is not UTF-8 text without NUL, or
  // that breaks the limits above, fails before the vault is touched.
  virtual base::Status write(const VaultEntryId& entry, std::string_view secret) = 0;
  // Deletes the entry; a missing entry is success.
  virtual base::Status remove(const VaultEntryId& entry) = 0;
};

// The Secret Service vault of the user's session bus (libsecret): one item per entry with the
// attributes "service" and "account", matched on those two alone, holding the secret as
// text/plain, written into the default collection. Every call is blocking and opens the
// service afresh; calls may come from any thread, several at once (the GLib main loop need
// not run). Error texts never contain the secret; the caller wipes the secret it gets. The
// items it writes carry `item_label`, the name a keyring manager shows for them.
class SecretServiceVault final : public CredentialVault {
 public:
  explicit SecretServiceVault(std::string item_label) : item_label_(std::move(item_label)) {}
  base::Result<std::optional<std::string>> read(const VaultEntryId& entry) override;
  base::Status write(const VaultEntryId& entry, std::string_view secret) override;
  base::Status remove(const VaultEntryId& entry) override;

 private:
  std::string item_label_;
};

}  // namespace platform
