// The start-up hand-off: refresh, rotation, ticket and the address the main window opens.
#include "src/signin/start_handoff.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shared-signin/handoff_url.h"
#include "shared-signin/shared_record.h"
#include "signin_bench.h"
#include "src/signin/signed_out_watch.h"

namespace tamzo_test {
namespace {

constexpr const char* kRefreshPath = "/api/auth/refresh";
constexpr const char* kTicketPath = "/api/sso/ticket";
// This address has no port, while the hand-off address must carry the port of the test server. The
// two can't be mixed up in a comparison.
const std::string kPanel = "https://localhost/app/fenwardesk?standalone=1&sv=1.0.0.11";
const std::string kTicket = "ticket-0123456789abcdef";

// Both tokens differ from the stored one, so the tests can tell which token was sent and which was
// saved.
const CannedReply kRefreshReply{
    200, R"({"token":"access-2","refreshToken":"rotated-refresh-0002","user":{"id":"u-1"}})", {}};
const CannedReply kTicketReply{200, R"({"ticket":"ticket-0123456789abcdef"})", {}};

// What the vault must hold after the run: the entry as it was, the record with the new refresh
// token, or nothing.
enum class Vault { kAsStored, kRotated, kGone };

// The defaults store a record and let both requests succeed, so a row for an empty vault has to
// clear the record explicitly.
struct HandoffCase {
  const char* what;
  std::optional<std::string> stored = kStoredRecord;
  CannedReply refresh = kRefreshReply;
  CannedReply ticket = kTicketReply;
  bool hold_lock = false;
  bool offline = false;
  std::optional<std::string> read_error = {};
  std::optional<std::string> write_error = {};
  std::string word = {};  // empty: the hand-off
  std::vector<std::string> paths = {};
  Vault vault = Vault::kAsStored;
};

TEST(StartHandoff, OpensTheHandoffAddressOnlyWhenTheSharedSessionCarriesOver) {
  // The rows pin the order: read the record, refresh, save the rotated token, then ask for a
  // ticket. A failed save therefore ends the run before the ticket request. A 401 or 403 from
  // either request deletes the record, even one that was just rotated. A 500 or an unusable reply
  // counts as "offline" and keeps what is stored. A refreshToken sent as a 17-digit number is an
  // unusable reply, while a string of 15 characters is read but can't be stored, hence "no-vault".
  const HandoffCase cases[] = {
      {.what = "success", .paths = {kRefreshPath, kTicketPath}, .vault = Vault::kRotated},
      {.what = "empty vault", .stored = std::nullopt, .word = "no-record"},
      {.what = "invalid record", .stored = R"({"v":1,"user_id":"u-1"})", .word = "no-record"},
      {.what = "vault read fails", .read_error = "locked", .word = "no-vault"},
      {.what = "lock held", .hold_lock = true, .word = "busy"},
      {.what = "no server", .offline = true, .word = "offline"},
      {.what = "refresh 401",
       .refresh = {401, "", {}},
       .word = "refused",
       .paths = {kRefreshPath},
       .vault = Vault::kGone},
      {.what = "refresh 403",
       .refresh = {403, "", {}},
       .word = "refused",
       .paths = {kRefreshPath},
       .vault = Vault::kGone},
      {.what = "refresh 500", .refresh = {500, "", {}}, .word = "offline", .paths = {kRefreshPath}},
      {.what = "refresh not JSON",
       .refresh = {200, "<html>", {}},
       .word = "offline",
       .paths = {kRefreshPath}},
      {.what = "refresh without refreshToken",
       .refresh = {200, R"({"token":"access-2"})", {}},
       .word = "offline",
       .paths = {kRefreshPath}},
      {.what = "refresh with a number as refreshToken",
       .refresh = {200, R"({"token":"access-2","refreshToken":12345678901234567})", {}},
       .word = "offline",
       .paths = {kRefreshPath}},
      {.what = "refresh token of 15 characters",
       .refresh = {200, R"({"token":"access-2","refreshToken":"0123456789abcde"})", {}},
       .word = "no-vault",
       .paths = {kRefreshPath}},
      {.what = "vault write fails",
       .write_error = "locked",
       .word = "no-vault",
       .paths = {kRefreshPath}},
      {.what = "ticket 403",
       .ticket = {403, "", {}},
       .word = "refused",
       .paths = {kRefreshPath, kTicketPath},
       .vault = Vault::kGone},
      {.what = "ticket 500",
       .ticket = {500, "", {}},
       .word = "offline",
       .paths = {kRefreshPath, kTicketPath},
       .vault = Vault::kRotated},
      {.what = "ticket too short",
       .ticket = {200, R"({"ticket":"short"})", {}},
       .word = "offline",
       .paths = {kRefreshPath, kTicketPath},
       .vault = Vault::kRotated},
  };
  for (const HandoffCase& c : cases) {
    Bench bench;
    // No value removes the variable for this scope, so a setting in the developer's shell can't
    // switch the hand-off off.
    ScopedEnv switch_env("TAMZO_SHARED_SIGNIN", std::nullopt);
    if (c.stored) bench.store(*c.stored);
    bench.vault.read_error = c.read_error;
    bench.vault.write_error = c.write_error;
    bench.offline = c.offline;
    bench.server.reply(kRefreshPath, c.refresh);
    bench.server.reply(kTicketPath, c.ticket);
    if (c.hold_lock) bench.hold_lock();
    // The space and line break around the number check that the reader accepts a padded stamp.
    bench.write_stamp(" 1700000000123\n");
    // This value outlives the bench, so without the reset a row could pass on what the row before
    // it had left there.
    tamzo::last_signed_out_seen().store(-1);

    std::string address;
    const std::string logged =
        standard_error_of([&] { address = tamzo::start_handoff(kPanel, bench.maker()); });

    if (c.word.empty()) {
      // The panel's own query must be encoded: a bare & would end "next" after "standalone=1" and
      // turn "sv" into a parameter of the session address.
      EXPECT_EQ(address, "https://localhost:" + std::to_string(bench.server.port()) +
                             "/api/sso/session?ticket=" + kTicket +
                             "&next=%2Fapp%2Ffenwardesk%3Fstandalone%3D1%26sv%3D1.0.0.11")
          << c.what;
      EXPECT_EQ(logged, log_line("start: shared session \u2192 ticket hand-off")) << c.what;
    } else {
      // Whatever goes wrong, the window still gets the start address unchanged, and the reason
      // shows only in the log.
      EXPECT_EQ(address, kPanel) << c.what;
      EXPECT_EQ(logged, log_line("start: own sign-in (" + c.word + ")")) << c.what;
    }
    EXPECT_EQ(bench.paths(), c.paths) << c.what;
    // The stamp is noted in failing runs as well, including those that stop at the lock or the
    // vault.
    EXPECT_EQ(tamzo::last_signed_out_seen().load(), 1700000000123) << c.what;
    EXPECT_EQ(std::filesystem::exists(bench.lock_file()), c.hold_lock) << c.what;
    switch (c.vault) {
      case Vault::kAsStored:
        EXPECT_EQ(bench.entry(), c.stored) << c.what;
        break;
      case Vault::kGone:
        EXPECT_EQ(bench.entry(), std::nullopt) << c.what;
        break;
      case Vault::kRotated: {
        const auto rotated = tamzo::signin::shared_record_from_json(bench.entry().value_or(""));
        EXPECT_TRUE(rotated.has_value()) << c.what;
        // Inside the switch, continue still applies to the loop over the rows, so a missing record
        // fails this row without being dereferenced.
        if (!rotated.has_value()) continue;
        EXPECT_EQ(rotated->user_id, "u-1") << c.what;
        EXPECT_EQ(rotated->refresh_token, "rotated-refresh-0002") << c.what;
        EXPECT_GT(rotated->updated_at, 5) << c.what;
        break;
      }
    }
  }
}

// The stored refresh token goes out once, in the body of the refresh request and without an
// Authorization header. The ticket request is then authorized by the access token from that reply.
TEST(StartHandoff, SendsTheStoredTokenThenTheNewAccessToken) {
  Bench bench;
  ScopedEnv switch_env("TAMZO_SHARED_SIGNIN", std::nullopt);
  bench.store(kStoredRecord);
  bench.server.reply(kRefreshPath, kRefreshReply);
  bench.server.reply(kTicketPath, kTicketReply);
  (void)standard_error_of([&] { (void)tamzo::start_handoff(kPanel, bench.maker()); });
  const auto requests = bench.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].body, R"({"refreshToken":"stored-refresh-0001"})");
  EXPECT_EQ(requests[0].headers.count("Authorization"), 0u);
  EXPECT_EQ(requests[1].body, R"({"panel":"zuvi-desktop"})");
  EXPECT_EQ(requests[1].headers.find("Authorization")->second, "Bearer access-2");
}

// Path, query and fragment are kept; scheme, host and port are dropped. Port 8443 therefore
// appears nowhere in the result, which uses the server's port, and an address without a path gives
// "/".
TEST(StartHandoff, NextIsThePathOfTheStartAddress) {
  const struct {
    std::string start;
    std::string next;
  } cases[] = {
      {kPanel, "/app/fenwardesk?standalone=1&sv=1.0.0.11"},
      {"https://LOCALHOST:8443/x/y?q=1#f", "/x/y?q=1#f"},
      {"https://localhost", "/"},
  };
  for (const auto& c : cases) {
    Bench bench;
    ScopedEnv switch_env("TAMZO_SHARED_SIGNIN", std::nullopt);
    bench.store(kStoredRecord);
    bench.server.reply(kRefreshPath, kRefreshReply);
    bench.server.reply(kTicketPath, kTicketReply);
    std::string address;
    (void)standard_error_of([&] { address = tamzo::start_handoff(c.start, bench.maker()); });
    // The expected text goes through the encoder, so this test is about which part of the address
    // is taken; the encoded form itself is spelled out in the table test above.
    EXPECT_EQ(address, "https://localhost:" + std::to_string(bench.server.port()) +
                           "/api/sso/session?ticket=" + kTicket +
                           "&next=" + tamzo::signin::percent_encode_component(c.next))
        << c.start;
  }
}

TEST(StartHandoff, SwitchedOffTouchesNothing) {
  // The value is trimmed before it is compared, so a 0 padded with spaces, a tab or a line break
  // also switches the hand-off off.
  for (const char* value : {"0", " 0 ", "\n0\t"}) {
    Bench bench;
    ScopedEnv switch_env("TAMZO_SHARED_SIGNIN", value);
    // A valid record is in place, so it is the switch, and not an empty vault, that prevents the
    // hand-off.
    bench.store(kStoredRecord);
    tamzo::last_signed_out_seen().store(0);
    std::string address;
    const std::string logged =
        standard_error_of([&] { address = tamzo::start_handoff(kPanel, bench.maker()); });
    EXPECT_EQ(address, kPanel) << value;
    EXPECT_EQ(logged, log_line("start: off")) << value;
    // The switch is looked at before the context is made, so no vault is read and no directory
    // created; the log line is the only trace.
    EXPECT_EQ(bench.contexts_made, 0) << value;
    EXPECT_EQ(bench.vault.reads, 0) << value;
    EXPECT_FALSE(std::filesystem::exists(bench.dir())) << value;
    EXPECT_EQ(tamzo::last_signed_out_seen().load(), 0) << value;
  }
}

}  // namespace
}  // namespace tamzo_test
