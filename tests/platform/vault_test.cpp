// The Secret Service vault against a real gnome-keyring in a private session
// (tools/with-keyring.sh), with secret-tool standing in for the maker's other programs; and
// the same calls where no vault can be reached.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/credential_vault.h"
#include "platform/process.h"

namespace {

using platform::VaultEntryId;

constexpr std::string_view kItemLabel = "Tamzo vault test";

platform::CredentialVault& vault() {
  static platform::SecretServiceVault test_vault{std::string(kItemLabel)};
  return test_vault;
}

// Runs a helper program; its standard error is shown only where it explains a failure.
platform::CapturedOutput run(std::vector<std::string> argv, bool show_errors = false) {
  platform::Command command;
  command.argv = std::move(argv);
  if (!show_errors) command.stderr_mode = platform::Stdio::kNull;
  auto result = platform::system_process_starter().run_capture_stdout(command);
  if (!result) return {-1, "cannot start: " + result.error()};
  return *result;
}

// Stores an item as another program does, into the default collection unless one is named.
// `secret` goes through printf %b, so "\\0377" is the byte 0xff and "\\0000" a NUL.
bool plant(const std::vector<std::string>& attributes, const std::string& secret,
           const std::string& collection = "") {
  std::vector<std::string> argv{
      "sh", "-c", "printf %b \"$0\" | exec secret-tool store --label=planted \"$@\"", secret};
  if (!collection.empty()) argv.push_back("--collection=" + collection);
  argv.insert(argv.end(), attributes.begin(), attributes.end());
  return run(std::move(argv)).exit_code == 0;
}

// What `secret-tool lookup` answers for the attributes; nullopt when it finds nothing.
std::optional<std::string> lookup(const std::vector<std::string>& attributes) {
  std::vector<std::string> argv{"secret-tool", "lookup"};
  argv.insert(argv.end(), attributes.begin(), attributes.end());
  auto out = run(std::move(argv));
  if (out.exit_code != 0) return std::nullopt;
  return out.standard_output;
}

// How many items, locked ones too, have all the attributes.
int count_items(const std::vector<std::string>& attributes) {
  std::vector<std::string> argv{"secret-tool", "search", "--all"};
  argv.insert(argv.end(), attributes.begin(), attributes.end());
  const auto out = run(std::move(argv));
  int count = 0;
  std::size_t start = 0;
  while (start < out.standard_output.size()) {
    std::size_t end = out.standard_output.find('\n', start);
    if (end == std::string::npos) end = out.standard_output.size();
    if (out.standard_output.compare(start, 2, "[/") == 0) ++count;
    start = end + 1;
  }
  return count;
}

// Equal texts; a long one that differs is described, not printed.
::testing::AssertionResult same_text(const std::optional<std::string>& got, std::string_view want) {
  if (!got) return ::testing::AssertionFailure() << "nothing found";
  if (*got == want) return ::testing::AssertionSuccess();
  if (got->size() <= 100 && want.size() <= 100) {
    return ::testing::AssertionFailure() << "got \"" << *got << "\", want \"" << want << "\"";
  }
  std::size_t at = 0;
  while (at < got->size() && at < want.size() && (*got)[at] == want[at]) ++at;
  return ::testing::AssertionFailure() << "got " << got->size() << " bytes, want " << want.size()
                                       << "; they differ from byte " << at;
}

std::vector<std::string> attributes_of(const VaultEntryId& entry) {
  return {"service", entry.service, "account", entry.account};
}

std::string repeat(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

constexpr std::string_view kEAcute = "\xc3\xa9";        // U+00E9: 2 bytes, 1 UTF-16 unit
constexpr std::string_view kGrin = "\xf0\x9f\x98\x80";  // U+1F600: 4 bytes, 2 UTF-16 units
constexpr std::string_view kRecord =
    R"({"v":1,"user_id":"u_1","refresh_token":"abcdefghijklmnop","updated_at":1735600000000})";

// A refused or failed call: an error, whose text is not empty and does not give the secret.
::testing::AssertionResult is_clean_error(const base::Status& status, std::string_view secret) {
  if (status.ok()) return ::testing::AssertionFailure() << "succeeded";
  if (status.error().empty()) return ::testing::AssertionFailure() << "empty error text";
  if (secret.size() >= 4 && status.error().find(secret) != std::string::npos) {
    return ::testing::AssertionFailure() << "the error text holds the secret";
  }
  return ::testing::AssertionSuccess() << status.error();
}

::testing::AssertionResult is_clean_error(const base::Result<std::optional<std::string>>& read,
                                          std::string_view secret) {
  if (read.ok()) {
    return ::testing::AssertionFailure()
           << (read.value() ? "read a secret" : "answered no entry instead of an error");
  }
  return is_clean_error(base::Status(read.failure()), secret);
}

class VaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("TAMZO_TEST_KEYRING") == nullptr) {
      FAIL() << "run under tools/with-keyring.sh: this test writes into the session's keyring";
    }
  }

  // An entry of this test alone.
  static VaultEntryId entry(const std::string& tag = "") {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return {std::string("tamzo.test.") + info->name() + (tag.empty() ? "" : "." + tag), "shared"};
  }

  static void expect_secret(const VaultEntryId& id, std::string_view want) {
    const auto got = vault().read(id);
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_TRUE(same_text(got.value(), want));
  }

  static void expect_missing(const VaultEntryId& id) {
    const auto got = vault().read(id);
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_FALSE(got.value().has_value()) << "read " << *got.value();
  }
};

TEST_F(VaultTest, WrittenSecretReadsBackAndOtherProgramsSeeIt) {
  struct Case {
    const char* name;
    std::string secret;
  };
  const Case cases[] = {
      {"a record", std::string(kRecord)},
      {"one character", "x"},
      {"empty", ""},
      {"1280 ASCII characters", std::string(1280, 'a')},
      {"1280 two-byte characters", repeat(kEAcute, 1280)},
      {"640 characters beyond the BMP", repeat(kGrin, 640)},
      {"quotes, backslash, line feed, tab", "a \"b\" \\ c\nd\te"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VaultEntryId id = entry(std::to_string(index++));
    const auto written = vault().write(id, c.secret);
    ASSERT_TRUE(written.ok()) << written.error();
    expect_secret(id, c.secret);
    EXPECT_TRUE(same_text(lookup(attributes_of(id)), c.secret)) << "secret-tool lookup";
    EXPECT_EQ(count_items(attributes_of(id)), 1);
  }
}

TEST_F(VaultTest, WriteReplacesTheSecretAndKeepsOneItem) {
  const VaultEntryId id = entry();
  for (const std::string secret : {"first", "second", "third and longer than the others"}) {
    const auto written = vault().write(id, secret);
    ASSERT_TRUE(written.ok()) << written.error();
    expect_secret(id, secret);
    EXPECT_EQ(lookup(attributes_of(id)), secret);
    EXPECT_EQ(count_items(attributes_of(id)), 1);
  }
}

TEST_F(VaultTest, WrittenItemsCarryTheVaultsLabel) {
  const VaultEntryId id = entry();
  ASSERT_TRUE(vault().write(id, kRecord).ok());
  std::vector<std::string> argv{"secret-tool", "search", "--all"};
  const std::vector<std::string> attributes = attributes_of(id);
  argv.insert(argv.end(), attributes.begin(), attributes.end());
  const std::string listing = run(std::move(argv)).standard_output;
  EXPECT_NE(listing.find("\nlabel = " + std::string(kItemLabel) + "\n"), std::string::npos)
      << listing;
}

TEST_F(VaultTest, RemoveDeletesAndAMissingEntryIsNoError) {
  const VaultEntryId id = entry();
  expect_missing(id);
  auto removed = vault().remove(id);
  EXPECT_TRUE(removed.ok()) << "missing entry: " << removed.error();

  ASSERT_TRUE(vault().write(id, kRecord).ok());
  removed = vault().remove(id);
  EXPECT_TRUE(removed.ok()) << removed.error();
  expect_missing(id);
  EXPECT_EQ(lookup(attributes_of(id)), std::nullopt);
  EXPECT_EQ(count_items(attributes_of(id)), 0);
  removed = vault().remove(id);
  EXPECT_TRUE(removed.ok()) << "removed twice: " << removed.error();
}

// Items that carry the entry's service and account are the entry, whatever else they carry
// and whoever stored them: read, replaced (leaving one item) and removed.
TEST_F(VaultTest, ItemsOfOtherProgramsWithTheTwoAttributesAreTheEntry) {
  struct Case {
    const char* name;
    std::vector<std::string> extra;
    std::string collection;
  };
  const Case cases[] = {
      {"the two attributes alone", {}, ""},
      {"another program's schema", {"xdg:schema", "org.example.Other"}, ""},
      {"one more attribute", {"origin", "elsewhere"}, ""},
      {"in another collection", {}, "session"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VaultEntryId id = entry(std::to_string(index++));
    std::vector<std::string> planted = attributes_of(id);
    planted.insert(planted.end(), c.extra.begin(), c.extra.end());
    ASSERT_TRUE(plant(planted, "planted secret", c.collection));
    expect_secret(id, "planted secret");

    ASSERT_TRUE(vault().write(id, "ours").ok());
    expect_secret(id, "ours");
    EXPECT_EQ(lookup(attributes_of(id)), "ours");
    EXPECT_EQ(count_items(attributes_of(id)), 1);

    ASSERT_TRUE(vault().remove(id).ok());
    EXPECT_EQ(count_items(attributes_of(id)), 0);
    expect_missing(id);
  }
}

// Several programs' items under the entry at once: every reader gets the same one (the one
// modified last), and a write leaves one item.
TEST_F(VaultTest, SeveralMatchingItemsReadAsTheLastModifiedAndAWriteLeavesOne) {
  const VaultEntryId id = entry();
  std::vector<std::string> other = attributes_of(id);
  other.insert(other.end(), {"origin", "elsewhere"});
  ASSERT_TRUE(plant(attributes_of(id), "older"));
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // modified times are seconds
  ASSERT_TRUE(plant(other, "newer"));
  ASSERT_EQ(count_items(attributes_of(id)), 2);
  expect_secret(id, "newer");

  ASSERT_TRUE(vault().write(id, "ours").ok());
  EXPECT_EQ(count_items(attributes_of(id)), 1);
  expect_secret(id, "ours");
}

TEST_F(VaultTest, ItemsWithOtherAttributesAreNotTheEntry) {
  const VaultEntryId id = entry();
  const std::vector<std::string> service_alone{"service", id.service};
  struct Neighbour {
    std::vector<std::string> attributes;
    std::string secret;
  };
  const Neighbour neighbours[] = {
      {{"service", id.service, "account", "other"}, "other account"},
      {{"service", id.service + ".other", "account", "shared"}, "other service"},
      {{"account", "shared", "origin", id.service}, "account alone"},
      {{"Service", id.service, "Account", "shared"}, "other attribute names"},
  };
  // First: secret-tool store replaces an item whose attributes include the new one's.
  ASSERT_TRUE(plant(service_alone, "service alone"));
  for (const Neighbour& n : neighbours) ASSERT_TRUE(plant(n.attributes, n.secret)) << n.secret;
  const auto expect_neighbours = [&] {
    for (const Neighbour& n : neighbours) EXPECT_EQ(lookup(n.attributes), n.secret);
    // A lookup of the service alone would match the "other account" item as well.
    EXPECT_EQ(count_items(service_alone), 2);
  };
  expect_neighbours();

  expect_missing(id);
  ASSERT_TRUE(vault().write(id, "ours").ok());
  expect_secret(id, "ours");
  EXPECT_EQ(count_items(attributes_of(id)), 1);
  ASSERT_TRUE(vault().remove(id).ok());
  expect_missing(id);
  expect_neighbours();
}

TEST_F(VaultTest, RefusedSecretsLeaveTheEntryAsItWas) {
  struct Case {
    const char* name;
    std::string secret;
  };
  const Case cases[] = {
      {"1281 ASCII characters", std::string(1281, 'a')},
      {"1281 two-byte characters", repeat(kEAcute, 1281)},
      {"640 characters beyond the BMP and one more", repeat(kGrin, 640) + "a"},
      {"a record with a 4096-byte token", R"({"v":1,"user_id":"u","refresh_token":")" +
                                              std::string(4096, 't') +
                                              R"(","updated_at":1735600000000})"},
      {"not UTF-8", "abc\xff"},
      {"a lone surrogate", "abc\xed\xa0\x80"},
      {"a NUL", std::string("abc\0def", 7)},
  };
  const VaultEntryId id = entry();
  ASSERT_TRUE(vault().write(id, kRecord).ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(is_clean_error(vault().write(id, c.secret), c.secret));
    expect_secret(id, kRecord);
  }
}

TEST_F(VaultTest, EntryNamesFollowTheWindowsLimits) {
  struct Case {
    const char* name;
    std::string service;
    std::string account;
    bool accepted;
  };
  // The Windows target name is account "." service, at most 32767 characters.
  const std::size_t longest_service = platform::kVaultMaxTargetUnits - 1 - 6;
  const Case cases[] = {
      {"account of 513", "tamzo.test.names", std::string(513, 'a'), true},
      {"account of 513 two-byte characters", "tamzo.test.names", repeat(kEAcute, 513), true},
      {"account of 514", "tamzo.test.names", std::string(514, 'a'), false},
      {"target name of 32767", std::string("t").append(longest_service - 1, 's'), "shared", true},
      {"target name of 32768", std::string("t").append(longest_service, 's'), "shared", false},
      {"service not UTF-8", "tamzo.test.\xff", "shared", false},
      {"account with a NUL", "tamzo.test.names", std::string("sha\0red", 7), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VaultEntryId id{c.service, c.account};
    if (c.accepted) {
      const auto written = vault().write(id, "secret");
      ASSERT_TRUE(written.ok()) << written.error();
      expect_secret(id, "secret");
      const auto removed = vault().remove(id);
      EXPECT_TRUE(removed.ok()) << removed.error();
      expect_missing(id);
    } else {
      EXPECT_TRUE(is_clean_error(vault().write(id, "secret"), "secret"));
      EXPECT_TRUE(is_clean_error(vault().read(id), ""));
      EXPECT_TRUE(is_clean_error(vault().remove(id), ""));
    }
  }
}

TEST_F(VaultTest, StoredSecretThatIsNotTextIsAnErrorAndCanBeRemoved) {
  struct Case {
    const char* name;
    std::string planted;  // printf %b escapes
  };
  const Case cases[] = {
      {"a byte 0xff", "abc\\0377def"},
      {"a cut two-byte sequence", "abc\\0303"},
      {"an encoded surrogate", "abc\\0355\\0240\\0200"},
      {"a NUL beside a byte 0xff", "abc\\0000\\0377"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VaultEntryId id = entry(std::to_string(index++));
    ASSERT_TRUE(plant(attributes_of(id), c.planted));
    EXPECT_TRUE(is_clean_error(vault().read(id), "abc"));
    const auto removed = vault().remove(id);
    EXPECT_TRUE(removed.ok()) << removed.error();
    expect_missing(id);
  }
}

// A NUL is a character like any other: other vaults store such text, and it reads whole.
TEST_F(VaultTest, StoredTextWithANulReadsWhole) {
  const struct {
    const char* name;
    std::string planted;  // printf %b escapes
    std::string read;
  } cases[] = {
      {"a NUL at the start", "\\0000abc", std::string("\0abc", 4)},
      {"a NUL inside", "abc\\0000def", std::string("abc\0def", 7)},
      {"a NUL at the end", "abc\\0000", std::string("abc\0", 4)},
      {"NULs alone", "\\0000\\0000", std::string(2, '\0')},
      {"a NUL after two-byte characters", "\\0303\\0251\\0000\\0303\\0251",
       "\xc3\xa9" + std::string(1, '\0') + "\xc3\xa9"},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const VaultEntryId id = entry(std::to_string(index++));
    ASSERT_TRUE(plant(attributes_of(id), c.planted));
    expect_secret(id, c.read);
    const auto removed = vault().remove(id);
    EXPECT_TRUE(removed.ok()) << removed.error();
    expect_missing(id);
  }
}

// Unlocks the keyring when the test ends, so that a failure does not lock out the rest.
class LockedKeyring {
 public:
  LockedKeyring() { locked_ = run({TAMZO_WITH_KEYRING, "--lock"}, true).exit_code == 0; }
  LockedKeyring(const LockedKeyring&) = delete;
  LockedKeyring& operator=(const LockedKeyring&) = delete;
  ~LockedKeyring() { unlock(); }
  bool locked() const { return locked_; }
  bool unlock() {
    if (!locked_) return true;
    locked_ = run({TAMZO_WITH_KEYRING, "--unlock"}, true).exit_code != 0;
    return !locked_;
  }

 private:
  bool locked_ = false;
};

TEST_F(VaultTest, LockedKeyringIsAnErrorNotAMissingEntryAndLosesNothing) {
  const VaultEntryId stored = entry("stored");
  const VaultEntryId missing = entry("missing");
  ASSERT_TRUE(vault().write(stored, kRecord).ok());
  {
    LockedKeyring keyring;
    ASSERT_TRUE(keyring.locked());
    EXPECT_TRUE(is_clean_error(vault().read(stored), kRecord));
    EXPECT_TRUE(is_clean_error(vault().read(missing), ""));
    EXPECT_TRUE(is_clean_error(vault().write(stored, "replacement"), "replacement"));
    EXPECT_TRUE(is_clean_error(vault().write(missing, "new"), "new"));
    EXPECT_TRUE(is_clean_error(vault().remove(stored), ""));
    EXPECT_TRUE(is_clean_error(vault().remove(missing), ""));
    ASSERT_TRUE(keyring.unlock());
  }
  // The daemon was restarted to unlock: the vault does not hold on to the old one.
  expect_secret(stored, kRecord);
  expect_missing(missing);
}

// A locked keyring besides the default one, made by loading a copy of the login keyring:
// gnome-keyring finds its items by their attributes but cannot give their secrets.
class LockedCopyOfLogin {
 public:
  LockedCopyOfLogin() {
    made_ = run({"sh", "-c", "cp \"$XDG_DATA_HOME/keyrings/login.keyring\" \"$0\"", file()}, true)
                    .exit_code == 0 &&
            run({TAMZO_WITH_KEYRING, "--unlock"}, true).exit_code == 0;
  }
  LockedCopyOfLogin(const LockedCopyOfLogin&) = delete;
  LockedCopyOfLogin& operator=(const LockedCopyOfLogin&) = delete;
  ~LockedCopyOfLogin() {
    run({"rm", "-f", file()});
    run({TAMZO_WITH_KEYRING, "--unlock"}, true);
  }
  bool made() const { return made_; }

 private:
  static std::string file() {
    const char* data = std::getenv("XDG_DATA_HOME");
    return std::string(data != nullptr ? data : "/nonexistent") + "/keyrings/tamzo-copy.keyring";
  }
  bool made_ = false;
};

TEST_F(VaultTest, EntryInALockedKeyringBesidesTheDefaultIsAnError) {
  const VaultEntryId stored = entry("stored");
  const VaultEntryId other = entry("other");
  ASSERT_TRUE(vault().write(stored, kRecord).ok());
  {
    LockedCopyOfLogin copy;
    ASSERT_TRUE(copy.made());
    EXPECT_TRUE(is_clean_error(vault().read(stored), kRecord));
    EXPECT_TRUE(is_clean_error(vault().write(stored, "replacement"), "replacement"));
    EXPECT_TRUE(is_clean_error(vault().remove(stored), ""));
    // Entries that the locked keyring does not hold are not affected.
    expect_missing(other);
    ASSERT_TRUE(vault().write(other, "other").ok());
    expect_secret(other, "other");
  }
  expect_secret(stored, kRecord);
}

TEST_F(VaultTest, CallsFromManyThreadsAtOnce) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 3;
  const VaultEntryId common = entry("common");
  ASSERT_TRUE(vault().write(common, kRecord).ok());
  std::vector<VaultEntryId> own_entries;
  for (int t = 0; t < kThreads; ++t) own_entries.push_back(entry("thread" + std::to_string(t)));
  std::vector<std::vector<std::string>> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<std::string>& failed = failures[static_cast<std::size_t>(t)];
      const VaultEntryId& own = own_entries[static_cast<std::size_t>(t)];
      for (int round = 0; round < kRounds; ++round) {
        const std::string secret =
            "thread " + std::to_string(t) + " round " + std::to_string(round);
        if (auto w = vault().write(own, secret); !w) failed.push_back("write: " + w.error());
        auto r = vault().read(own);
        if (!r || !r.value() || *r.value() != secret) failed.push_back("read own: " + secret);
        auto c = vault().read(common);
        if (!c || !c.value() || *c.value() != kRecord) failed.push_back("read common");
      }
      if (auto d = vault().remove(own); !d) failed.push_back("remove: " + d.error());
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (const auto& failure : failures[static_cast<std::size_t>(t)]) {
      ADD_FAILURE() << "thread " << t << ": " << failure;
    }
  }
}

// Run by CTest with no session bus, and with a bus that has no Secret Service.
TEST(VaultUnreachable, EveryCallIsAnErrorAndRefusalsComeFirst) {
  if (std::getenv("TAMZO_TEST_VAULT_UNREACHABLE") == nullptr) {
    GTEST_SKIP() << "needs a session without a vault (set up by CTest)";
  }
  const VaultEntryId id{"tamzo.test.unreachable", "shared"};
  EXPECT_TRUE(is_clean_error(vault().read(id), ""));
  EXPECT_TRUE(is_clean_error(vault().write(id, kRecord), kRecord));
  EXPECT_TRUE(is_clean_error(vault().remove(id), ""));

  const auto too_long = vault().write(id, std::string(1281, 'a'));
  ASSERT_FALSE(too_long.ok());
  EXPECT_NE(too_long.error().find("longer than 1280"), std::string::npos) << too_long.error();
}

}  // namespace
