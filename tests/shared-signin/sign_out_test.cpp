// Sign-out everywhere: the vault, the stamp, the lock and the logout request together.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "shared-signin/device_lock.h"
#include "shared-signin/sign_out.h"
#include "shared-signin/signout_stamp.h"
#include "shared-signin/unix_time.h"
#include "tests/support/fake_vault.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_server.h"

namespace tamzo::signin {
namespace {

using namespace std::chrono_literals;

// The record has no updated_at, which the reader allows. Its token is the one that the logout body
// is compared with below.
const std::string kRecord = R"({"v":1,"user_id":"u","refresh_token":"0123456789abcdef"})";

// Member order matters: context is initialised last, and make_context uses temp, server, vault and
// renewer, which must exist by then. Destruction runs the other way, so the context goes before
// the things it was made from.
struct Fixture {
  tamzo_test::ScratchDir temp;
  tamzo_test::TestServer server;
  tamzo_test::FakeVault vault;
  LockRenewer renewer;
  SharedSigninContext context = make_context();

  SharedSigninContext make_context() {
    SharedSigninContext made = make_shared_signin_context(vault, renewer);
    // The path is only named here, not created, so tests that do not make it rely on sign-out to
    // do so. The false marks it as outside the shared temporary folder, which leaves the ownership
    // and mode checks out of these tests.
    made.dir = SigninDir{temp.path() / "signin", false};
    SigninClientSettings settings = default_signin_client_settings();
    settings.base_address = server.base_address();
    // The local server speaks HTTPS with a certificate from the test authority, so the client
    // needs that authority to complete the handshake.
    settings.extra_ca_pem = tamzo_test::test_ca_pem();
    settings.request_timeout = 2s;
    made.client = make_signin_http_client(settings);
    return made;
  }
  void store(const std::string& secret) {
    // The key is built from the context's own service and account names, so the entry lies exactly
    // where sign-out looks for it. Storing again replaces the earlier secret.
    vault.entries[{context.vault_service, context.vault_account}] = secret;
  }
  bool has_entry() const {
    return vault.entries.count({context.vault_service, context.vault_account}) == 1;
  }
  // The path follows context.dir at the time of the call. A test that points context.dir elsewhere
  // has to build the old path itself, as the failure test does.
  std::filesystem::path stamp_file() const { return context.dir.path / "signed-out-at"; }
  std::optional<std::string> stamp_text() const {
    // No stamp file gives an empty optional, while a file with nothing in it gives an empty
    // string, so the two cases stay apart in a comparison.
    if (!std::filesystem::exists(stamp_file())) return std::nullopt;
    return tamzo_test::read_file(stamp_file());
  }
};

// The result has three outcomes, made into one word for the tables. "true" means a valid record
// was found, "false" means there was none though sign-out succeeded, and anything else is the
// error's word.
std::string outcome_word(const base::Result<bool, SigninError>& outcome) {
  if (!outcome.ok()) return signin_error_word(outcome.error());
  return outcome.value() ? "true" : "false";
}

// The server's answer never changes the outcome: 200, 401 and 500 all give "true". A missing or
// invalid record gives "false" and sends nothing, since there is no token to send, but the entry
// is still removed and the stamp still advances.
TEST(SignOutEverywhere, Outcomes) {
  const struct {
    const char* what;
    std::optional<std::string> stored;
    int logout_status;
    std::string answer;
    std::size_t requests;
  } cases[] = {
      {"a valid record", kRecord, 200, "true", 1},
      {"a valid record, the server refuses", kRecord, 401, "true", 1},
      {"a valid record, the server fails", kRecord, 500, "true", 1},
      {"no entry", std::nullopt, 200, "false", 0},
      {"an invalid record", R"({"v":2})", 200, "false", 0},
      {"a record with another member beyond a double and a lone surrogate",
       std::string(kRecord).insert(1, R"("x":1e400,"y":"\ud800",)"), 200, "true", 1},
      {"a record and a NUL", std::string(kRecord) + '\0', 200, "false", 0},
  };
  for (const auto& c : cases) {
    Fixture f;
    if (c.stored) f.store(*c.stored);
    // A reply is set even where no request is expected. The request count below is what shows that
    // nothing was sent.
    f.server.reply("/api/auth/logout", tamzo_test::CannedReply{c.logout_status, "", {}});
    const std::int64_t before = now_unix_ms();
    const auto outcome = sign_out_everywhere(f.context);
    EXPECT_EQ(outcome_word(outcome), c.answer) << c.what;
    EXPECT_FALSE(f.has_entry()) << c.what << ": the entry is deleted";
    const auto requests = f.server.requests();
    EXPECT_EQ(requests.size(), c.requests) << c.what;
    // requests[0] is read only when the count is right. A wrong count also skips the stamp and
    // lock checks for that case, so look at this failure first.
    if (requests.size() != c.requests) continue;
    if (!requests.empty()) {
      EXPECT_EQ(requests[0].path, "/api/auth/logout");
      EXPECT_EQ(requests[0].body, R"({"everywhere":true,"refreshToken":"0123456789abcdef"})");
    }
    const std::int64_t stamp = read_signed_out_at(f.context.dir.path);
    EXPECT_GE(stamp, before) << c.what << ": the stamp advances";
    // The file holds the decimal number and one line feed. Comparing with the optional also fails
    // when the file is missing.
    EXPECT_EQ(f.stamp_text(), std::to_string(stamp) + "\n") << c.what;
    // The lock file must be gone by the time sign-out returns, or the next caller would find the
    // device lock taken.
    EXPECT_FALSE(std::filesystem::exists(f.context.dir.path / "device.lock")) << c.what;
  }
}

// The new stamp is the current time, or the stored one plus 1 when the stored one is not behind
// the clock. Junk counts as no stamp, and so does the largest 64-bit value, because adding 1 to it
// would overflow.
TEST(SignOutEverywhere, StampAlwaysGrows) {
  // The offset is 86,400,000 ms, one full day, so the clock cannot catch up during the test and
  // only the plus 1 rule explains the result.
  const std::int64_t ahead = now_unix_ms() + 86'400'000;
  const struct {
    const char* what;
    std::optional<std::string> stored_stamp;
    std::optional<std::int64_t> expected;  // none: the current time
  } cases[] = {
      {"a stamp ahead of the clock", std::to_string(ahead) + "\n", ahead + 1},
      {"the largest stamp", "9223372036854775807\n", std::nullopt},
      {"junk", "junk\n", std::nullopt},
      {"no stamp", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    Fixture f;
    // The stamp is planted before the first sign-out, so the directory has to be made here; the
    // fixture only names it.
    std::filesystem::create_directories(f.context.dir.path);
    if (c.stored_stamp) tamzo_test::write_file(f.stamp_file(), *c.stored_stamp);
    const std::int64_t before = now_unix_ms();
    ASSERT_TRUE(sign_out_everywhere(f.context).ok()) << c.what;
    // This second clock reading comes before the stamp is read but after it was written, so
    // together with `before` it encloses the moment of writing.
    const std::int64_t after = now_unix_ms();
    const std::int64_t stamp = read_signed_out_at(f.context.dir.path);
    if (c.expected) {
      EXPECT_EQ(stamp, *c.expected) << c.what;
    } else {
      EXPECT_GE(stamp, before) << c.what;
      EXPECT_LE(stamp, after) << c.what;
    }
  }
}

TEST(SignOutEverywhere, TwoInARowGiveStrictlyGreaterStamps) {
  Fixture f;
  ASSERT_TRUE(sign_out_everywhere(f.context).ok());
  const std::int64_t first = read_signed_out_at(f.context.dir.path);
  // The same millisecond, or one the clock has not reached yet: the first plus 1.
  tamzo_test::write_file(f.stamp_file(), std::to_string(now_unix_ms() + 60'000) + "\n");
  // The planted value is read back through the production reader because the clock call that made
  // it was not kept. It gives the exact number for the plus 1 check.
  const std::int64_t planted = read_signed_out_at(f.context.dir.path);
  ASSERT_TRUE(sign_out_everywhere(f.context).ok());
  EXPECT_EQ(read_signed_out_at(f.context.dir.path), planted + 1);
  EXPECT_GT(planted, first);
}

// The cases pin the order of work: lock, vault read, logout request, vault delete, stamp. A
// failure at one step must leave the later ones undone, so the entry and the old stamp both
// survive each of the four failures.
TEST(SignOutEverywhere, FailuresLeaveTheVaultAndTheStamp) {
  enum class Failure { kLockHeld, kLockDirectory, kVaultRead, kVaultDelete };
  const struct {
    const char* what;
    Failure failure;
    std::string word;
  } cases[] = {
      {"the lock is held elsewhere", Failure::kLockHeld, "busy"},
      {"the directory cannot be made", Failure::kLockDirectory, "busy"},
      {"the vault cannot be read", Failure::kVaultRead, "no-vault"},
      {"the entry cannot be deleted", Failure::kVaultDelete, "no-vault"},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.store(kRecord);
    f.server.reply("/api/auth/logout", tamzo_test::CannedReply{200, "", {}});
    std::filesystem::create_directories(f.context.dir.path);
    // A stamp of 5 lies far behind the clock, so a sign-out that wrote the stamp despite the
    // failure would visibly change the file.
    tamzo_test::write_file(f.stamp_file(), "5\n");
    // The lock is kept outside the switch so that it is still held when sign-out runs. Being
    // declared after f, it is also released before the fixture's directory goes away.
    std::optional<DeviceLock> other;
    switch (c.failure) {
      case Failure::kLockHeld: {
        auto held = acquire_device_lock(f.context.dir, f.renewer, 0ms);
        ASSERT_TRUE(held.ok());
        other.emplace(std::move(held.value()));
        // The lock is never given up during the call, so sign-out waits this long in full before
        // it answers "busy".
        f.context.lock_wait = 150ms;
        break;
      }
      case Failure::kLockDirectory:
        // A regular file stands where a parent directory is needed, so making the directory below
        // it fails even for root.
        tamzo_test::write_file(f.temp.path() / "file", "");
        f.context.dir.path = f.temp.path() / "file" / "signin";
        break;
      case Failure::kVaultRead:
        f.vault.read_error = "locked";
        break;
      case Failure::kVaultDelete:
        f.vault.remove_error = "gone";
        break;
    }
    const auto outcome = sign_out_everywhere(f.context);
    EXPECT_EQ(outcome_word(outcome), c.word) << c.what;
    EXPECT_TRUE(f.has_entry()) << c.what << ": the entry stays";
    // The original directory is spelled out because the case with the unusable directory has
    // changed context.dir.path.
    EXPECT_EQ(tamzo_test::read_file(f.temp.path() / "signin" / "signed-out-at"), "5\n")
        << c.what << ": the stamp stays";
    // The logout request goes out before the entry is deleted, so a failed deletion has already
    // cost one request. The other three failures come earlier and send nothing.
    const std::size_t expected_requests = c.failure == Failure::kVaultDelete ? 1 : 0;
    EXPECT_EQ(f.server.requests().size(), expected_requests) << c.what;
    // In the excluded case the lock file rightly remains, because `other` still holds it.
    if (c.failure != Failure::kLockHeld) {
      EXPECT_FALSE(std::filesystem::exists(f.temp.path() / "signin" / "device.lock"))
          << c.what << ": the lock is given back";
    }
  }
}

TEST(SignOutEverywhere, UnreachableServerIsIgnored) {
  Fixture f;
  f.store(kRecord);
  // The settings are copied from the working client and only the address changes, so the
  // unreachable port is the sole difference from a normal sign-out.
  SigninClientSettings settings = f.context.client.settings;
  settings.base_address = "https://127.0.0.1:" + std::to_string(tamzo_test::closed_port());
  f.context.client = make_signin_http_client(settings);
  // A request that cannot even connect counts like a refused one: the local sign-out goes on and
  // reports that a record was there.
  EXPECT_EQ(outcome_word(sign_out_everywhere(f.context)), "true");
  EXPECT_FALSE(f.has_entry());
  EXPECT_TRUE(f.stamp_text().has_value());
}

TEST(SignOutEverywhere, Words) {
  EXPECT_EQ(signin_error_word({SigninErrorKind::kBusy, {}}), "busy");
  EXPECT_EQ(signin_error_word({SigninErrorKind::kRefused, {}}), "refused");
  EXPECT_EQ(signin_error_word({SigninErrorKind::kNoVault, {}}), "no-vault");
  // For kText the error's own text is the word; the other three kinds have fixed words and are
  // given an empty text here.
  EXPECT_EQ(signin_error_word({SigninErrorKind::kText, "worker"}), "worker");
  // The number itself is pinned, so putting a new kind before kText or reordering the kinds fails
  // here.
  EXPECT_EQ(static_cast<int>(SigninErrorKind::kText), 3);
  EXPECT_EQ(signin_net_error_word(SigninNetError::kRefused), "refused");
  EXPECT_EQ(signin_net_error_word(SigninNetError::kOffline), "offline");
  EXPECT_EQ(signin_net_error_word(SigninNetError::kBadReply), "bad-reply");
}

}  // namespace
}  // namespace tamzo::signin
