#include "shared-signin/vault_record.h"

#include <string>

#include "base/secret_string.h"
#include "base/utf8.h"
#include "tamzo/build_settings.h"

namespace tamzo::signin {

platform::VaultEntryId vault_entry_ids() {
  return platform::VaultEntryId{std::string(tamzo::settings::kVaultService),
                                std::string(kVaultAccount)};
}

platform::VaultEntryId vault_open_entry(const SharedSigninContext& context) {
  return platform::VaultEntryId{context.vault_service, context.vault_account};
}

std::optional<std::size_t> utf16_length(std::string_view text) {
  if (!base::is_utf8(text)) return std::nullopt;
  std::size_t units = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    units += byte >= 0xF0 ? 2 : 1;        // four-byte characters are surrogate pairs
  }
  return units;
}

base::Status vault_write_record(const SharedSigninContext& context, std::string_view json) {
  const std::optional<std::size_t> units = utf16_length(json);
  if (!units) return base::Error{"the record is not valid text"};
  if (*units > kMaxRecordJsonUnits) {
    return base::Error{"the record is too long for the credential vault"};
  }
  return context.vault.write(vault_open_entry(context), json);
}

base::Status vault_delete_record(const SharedSigninContext& context) {
  return context.vault.remove(vault_open_entry(context));
}

base::Result<std::optional<SharedRecord>> read_shared_record(const SharedSigninContext& context) {
  base::Result<std::optional<std::string>> secret = context.vault.read(vault_open_entry(context));
  if (!secret.ok()) return secret.failure();
  if (!secret.value().has_value()) return std::optional<SharedRecord>();
  std::string& text = *secret.value();
  std::optional<SharedRecord> record;
  const bool is_text = base::is_utf8(text);
  if (is_text) record = shared_record_from_json(text);
  base::wipe(text);
  if (!is_text) return base::Error{"the stored record is not valid text"};
  return record;
}

}  // namespace tamzo::signin
