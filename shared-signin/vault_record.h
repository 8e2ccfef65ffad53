// The shared record in the credential vault: entry (service, "shared"), secret = its JSON.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "platform/credential_vault.h"
#include "shared-signin/shared_record.h"
#include "shared-signin/signin_context.h"

namespace tamzo::signin {

// The largest record JSON, in UTF-16 code units, that a Windows generic credential holds (2560
// bytes); every platform keeps to it so that all accept the same records.
inline constexpr std::size_t kMaxRecordJsonUnits = 1280;

// The label of the record's item in a keyring, the name a keyring manager shows.
inline constexpr std::string_view kVaultItemLabel = "Tamzo shared sign-in";

// The build's service name and "shared".
platform::VaultEntryId vault_entry_ids();
// The entry of the context: its service and account.
platform::VaultEntryId vault_open_entry(const SharedSigninContext& context);

// The length of UTF-8 `text` in UTF-16 code units; none when it is not UTF-8.
std::optional<std::size_t> utf16_length(std::string_view text);

// Creates the entry or replaces its secret with `json`. Fails, leaving the vault untouched,
// when `json` is not UTF-8 or longer than 1280 UTF-16 code units.
base::Status vault_write_record(const SharedSigninContext& context, std::string_view json);

// Deletes the entry; a missing entry is success.
base::Status vault_delete_record(const SharedSigninContext& context);

// A valid record; no record (nullopt) for a missing entry or one whose text is not a valid
// record; or the vault's error text, also for a stored secret that is not UTF-8 text. Takes
// no lock.
base::Result<std::optional<SharedRecord>> read_shared_record(const SharedSigninContext& context);

}  // namespace tamzo::signin
