// The record in the credential vault, through an in-memory vault.
#include <gtest/gtest.h>

#include <string>

#include "shared-signin/signin_context.h"
#include "shared-signin/vault_record.h"
#include "tamzo/build_settings.h"
#include "tests/support/fake_vault.h"

namespace tamzo::signin {
namespace {

// Drives the shared sign-in record through a context built on an in-memory vault, then inspects
// the vault's entries and counters to see what reached it. Reading has three outcomes: a record,
// no record, or an error. Content that is text but no usable record counts as no record, while a
// failing vault or bytes that are not text are errors. Writing checks encoding and size before the
// vault is called.
const std::string kToken = "0123456789abcdef";

// The context works on the caller's vault, not on a copy, so the vault must outlive it.
SharedSigninContext context_with(platform::CredentialVault& vault, LockRenewer& renewer) {
  SharedSigninContext context = make_shared_signin_context(vault, renewer);
  return context;
}

TEST(SharedRecordVault, EntryIds) {
  const platform::VaultEntryId ids = vault_entry_ids();
  EXPECT_EQ(ids.service, tamzo::settings::kVaultService);
  EXPECT_EQ(ids.account, "shared");
  tamzo_test::FakeVault vault;
  LockRenewer renewer;
  const SharedSigninContext context = context_with(vault, renewer);
  EXPECT_EQ(context.vault_service, tamzo::settings::kVaultService);
  EXPECT_EQ(context.vault_account, "shared");
  // This is the wait a context starts with; a caller may set lock_wait to another value
  // afterwards.
  EXPECT_EQ(context.lock_wait, std::chrono::seconds(3));
}

TEST(SharedRecordVault, WriteThenRead) {
  tamzo_test::FakeVault vault;
  LockRenewer renewer;
  const SharedSigninContext context = context_with(vault, renewer);
  const std::optional<SharedRecord> record = shared_record_new("u", kToken);
  ASSERT_TRUE(record);
  const base::SecretString json = shared_record_to_json(*record);
  ASSERT_TRUE(vault_write_record(context, json.view()).ok());
  const tamzo_test::FakeVault::Key key{std::string(tamzo::settings::kVaultService), "shared"};
  ASSERT_EQ(vault.entries.count(key), 1U);
  // The entry holds exactly the JSON text, with nothing added around it.
  EXPECT_EQ(vault.entries[key], json.view());

  const auto read = read_shared_record(context);
  ASSERT_TRUE(read.ok());
  ASSERT_TRUE(read.value().has_value());
  EXPECT_EQ(read.value()->user_id, "u");
  EXPECT_EQ(read.value()->refresh_token.view(), kToken);
  EXPECT_EQ(read.value()->updated_at, record->updated_at);
}

// In the row with a NUL after a record, the text before the NUL is a valid record by itself, so a
// reader that stopped at the NUL would wrongly find one. The huge row is 8,388,608 opening
// brackets, nesting that could exhaust the stack of a recursive parser, and it must still end as
// "none".
TEST(SharedRecordVault, Reading) {
  const struct {
    const char* what;
    std::optional<std::string> stored;  // none: no entry
    std::optional<std::string> read_error;
    std::string expected;  // "record", "none" or "error"
  } cases[] = {
      {"a record", R"({"v":1,"user_id":"u","refresh_token":"0123456789abcdef"})", {}, "record"},
      {"no entry", {}, {}, "none"},
      {"junk", "not a record", {}, "none"},
      {"an empty secret", "", {}, "none"},
      {"a huge secret", std::string(8 << 20, '['), {}, "none"},
      {"not text", "{\"v\":1,\xFF}", {}, "error"},
      {"a NUL at the start",
       std::string(1, '\0') + R"({"v":1,"user_id":"u","refresh_token":"0123456789abcdef"})",
       {},
       "none"},
      {"a NUL after a record",
       R"({"v":1,"user_id":"u","refresh_token":"0123456789abcdef"})" + std::string(1, '\0') +
           "junk",
       {},
       "none"},
      {"a NUL inside a record",
       std::string(R"({"v":1,"user_id":"u)") + '\0' + R"(","refresh_token":"0123456789abcdef"})",
       {},
       "none"},
      {"the vault fails", {}, "the keyring is locked", "error"},
  };
  for (const auto& c : cases) {
    tamzo_test::FakeVault vault;
    LockRenewer renewer;
    const SharedSigninContext context = context_with(vault, renewer);
    // An unset value leaves the vault without an entry, which is a different case from the row
    // that stores an empty secret.
    if (c.stored) vault.entries[{context.vault_service, context.vault_account}] = *c.stored;
    vault.read_error = c.read_error;
    const auto read = read_shared_record(context);
    // The result must be checked for an error first, as the optional record inside it exists only
    // on success.
    const std::string got = !read.ok() ? "error" : read.value() ? "record" : "none";
    EXPECT_EQ(got, c.expected) << c.what;
    if (c.read_error) {
      // The vault's own message reaches the caller unchanged.
      EXPECT_EQ(read.error(), *c.read_error) << c.what;
    }
    EXPECT_EQ(vault.writes + vault.removes, 0) << c.what << ": reading changes nothing";
  }
}

// The limit is 1280 UTF-16 units, not bytes or characters. 1280 two-byte characters are 2560 bytes
// but 1280 units, and pass; 640 surrogate pairs are also 1280 units, so one more "x" makes 1281
// and is refused.
TEST(SharedRecordVault, SizeLimit) {
  const std::string e_acute = "\xC3\xA9";        // one UTF-16 unit
  const std::string smile = "\xF0\x9F\x98\x80";  // two UTF-16 units
  std::string e_acutes;
  for (int i = 0; i < 1280; ++i) e_acutes += e_acute;
  std::string smiles;
  for (int i = 0; i < 640; ++i) smiles += smile;
  SharedRecord big;
  big.user_id = "u";
  // The token alone is 4096 units, so the record exceeds the limit whatever its other fields add.
  big.refresh_token.assign(std::string(4096, 'a'));
  const struct {
    const char* what;
    std::string json;
    bool written;
  } cases[] = {
      {"1280 characters", std::string(1280, 'x'), true},
      {"1281 characters", std::string(1281, 'x'), false},
      {"1280 two-byte characters", e_acutes, true},
      {"1281 two-byte characters", e_acutes + e_acute, false},
      {"640 surrogate pairs", smiles, true},
      {"640 surrogate pairs and one more unit", smiles + "x", false},
      {"not UTF-8", "{\xFF}", false},
      {"a record with a 4096-byte token", std::string(shared_record_to_json(big).view()), false},
  };
  for (const auto& c : cases) {
    tamzo_test::FakeVault vault;
    LockRenewer renewer;
    const SharedSigninContext context = context_with(vault, renewer);
    // Runs of "x" are accepted here, so the write does not check that its text is a record;
    // callers have to pass one.
    const base::Status written = vault_write_record(context, c.json);
    EXPECT_EQ(written.ok(), c.written) << c.what;
    EXPECT_EQ(vault.writes, c.written ? 1 : 0) << c.what << ": the vault is not touched";
  }
  // Creating a record accepts the same token, so a record that was created successfully may still
  // be refused by the vault write.
  ASSERT_TRUE(shared_record_new("u", std::string(4096, 'a')).has_value());
}

TEST(SharedRecordVault, WriteAndDeleteErrorsCarryTheVaultsText) {
  tamzo_test::FakeVault vault;
  LockRenewer renewer;
  const SharedSigninContext context = context_with(vault, renewer);
  // This runs before remove_error is set, because after that the vault would report a failure.
  EXPECT_TRUE(vault_delete_record(context).ok()) << "a missing entry counts as deleted";
  // The two texts differ so that a message taken from the wrong operation would show.
  vault.write_error = "no vault here";
  vault.remove_error = "no vault there";
  const base::Status written = vault_write_record(context, "{}");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "no vault here");
  const base::Status deleted = vault_delete_record(context);
  ASSERT_FALSE(deleted.ok());
  EXPECT_EQ(deleted.error(), "no vault there");
}

}  // namespace
}  // namespace tamzo::signin
