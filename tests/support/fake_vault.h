// Test helper: an in-memory credential vault that can be told to fail.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "platform/credential_vault.h"

namespace tamzo_test {

// Entries are keyed by service and account together, so two accounts of one service hold separate
// secrets. A call is counted before its error is looked at, so a call told to fail still counts
// and leaves `entries` as it was.
class FakeVault : public platform::CredentialVault {
 public:
  using Key = std::pair<std::string, std::string>;

  base::Result<std::optional<std::string>> read(const platform::VaultEntryId& entry) override {
    ++reads;
    if (read_error) return base::Error{*read_error};
    const auto found = entries.find(Key{entry.service, entry.account});
    // An absent entry is a success with an empty optional, not an error; a stored empty secret
    // comes back as an optional holding an empty string.
    if (found == entries.end()) return std::optional<std::string>();
    return std::optional<std::string>(found->second);
  }
  base::Status write(const platform::VaultEntryId& entry, std::string_view secret) override {
    ++writes;
    if (write_error) return base::Error{*write_error};
    entries[Key{entry.service, entry.account}] = std::string(secret);
    return base::ok_status();
  }
  base::Status remove(const platform::VaultEntryId& entry) override {
    ++removes;
    if (remove_error) return base::Error{*remove_error};
    // Erasing an absent key does nothing, so removing twice succeeds twice.
    entries.erase(Key{entry.service, entry.account});
    return base::ok_status();
  }

  std::map<Key, std::string> entries;
  std::optional<std::string> read_error;
  std::optional<std::string> write_error;
  std::optional<std::string> remove_error;
  int reads = 0;
  int writes = 0;
  int removes = 0;
};

}  // namespace tamzo_test
