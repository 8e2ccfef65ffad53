// The blocking jobs of the sign-in commands: mint, adopt and forget, against the local HTTPS
// server, a sign-in directory of their own and an in-memory vault.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shared-signin/shared_record.h"
#include "shared-signin/signout_stamp.h"
#include "signin_bench.h"
#include "src/signin/signin_commands.h"

namespace tamzo_test {
namespace {

using tamzo::CommandResult;

// A mint calls this path first and then the session path, while an adopt starts at the session
// path because its secret already is the ticket.
constexpr const char* kTicketPath = "/api/sso/ticket";
constexpr const char* kSessionPath = "/api/sso/client-session";
constexpr const char* kLogoutPath = "/api/auth/logout";

const CannedReply kTicketReply{200, R"({"ticket":"ticket-0123456789abcdef"})", {}};
// The user id and refresh token here are the ones the written record must hold. They differ from
// the record stored beforehand, so an untouched vault can't pass for a successful write.
const CannedReply kSessionReply{
    200, R"({"user":{"id":"u-9"},"token":"access-9","refreshToken":"minted-refresh-0001"})", {}};

// "true", "false" or the error text.
std::string answer_text(const CommandResult& result) {
  if (!result.ok()) return result.error();
  return result.value().dump();
}

enum class Job { kMint, kAdopt };

// The defaults describe a run where everything works, so a row names only what departs from that.
// Rows use designated initializers, which must follow the order of these fields; moving a field
// means reordering the rows.
struct RecordCase {
  const char* what;
  Job job = {};
  std::string secret = {};
  CannedReply ticket = kTicketReply;
  CannedReply session = kSessionReply;
  // The bench holds the lock before the job starts, as another process would.
  bool hold_lock = false;
  bool offline = false;
  bool write_error = false;
  std::string answer = "true";
  // Left empty, it asserts that the job ended before any request reached the server.
  std::vector<std::string> paths = {};  // the requests that reached the server, in order
};

TEST(SigninJobs, MintAndAdoptWriteTheSessionAsTheSharedRecord) {
  // The rows also fix the order of the checks. A blank secret is refused before the lock is tried,
  // so three spaces with the lock held give "bad-token" and not "busy". Blank includes U+3000, not
  // just ASCII white space. A 401 or 403 gives "refused", a 5xx or no server "unavailable", and a
  // 200 that can't be used "bad-reply". A session whose values don't fit a record gives
  // "no-vault", just as a failing write does: "minted%refresh-01" has 17 characters, so it is the
  // % that rules it out.
  const RecordCase cases[] = {
      {.what = "mint",
       .job = Job::kMint,
       .secret = "access-1",
       .paths = {kTicketPath, kSessionPath}},
      {.what = "adopt",
       .job = Job::kAdopt,
       .secret = "ticket-from-page-01",
       .paths = {kSessionPath}},
      {.what = "mint, only white space",
       .job = Job::kMint,
       .secret = " \t\u3000\n",
       .answer = "bad-token"},
      {.what = "adopt, empty ticket", .job = Job::kAdopt, .secret = "", .answer = "bad-ticket"},
      {.what = "mint, only spaces, lock held",
       .job = Job::kMint,
       .secret = "   ",
       .hold_lock = true,
       .answer = "bad-token"},
      {.what = "mint, lock held",
       .job = Job::kMint,
       .secret = "access-1",
       .hold_lock = true,
       .answer = "busy"},
      {.what = "adopt, lock held",
       .job = Job::kAdopt,
       .secret = "ticket-from-page-01",
       .hold_lock = true,
       .answer = "busy"},
      {.what = "mint, ticket 401",
       .job = Job::kMint,
       .secret = "access-1",
       .ticket = {401, "", {}},
       .answer = "refused",
       .paths = {kTicketPath}},
      {.what = "mint, ticket 403",
       .job = Job::kMint,
       .secret = "access-1",
       .ticket = {403, "{}", {}},
       .answer = "refused",
       .paths = {kTicketPath}},
      {.what = "mint, ticket 500",
       .job = Job::kMint,
       .secret = "access-1",
       .ticket = {500, "", {}},
       .answer = "unavailable",
       .paths = {kTicketPath}},
      {.what = "mint, ticket reply without a ticket",
       .job = Job::kMint,
       .secret = "access-1",
       .ticket = {200, R"({"token":"x"})", {}},
       .answer = "bad-reply",
       .paths = {kTicketPath}},
      {.what = "mint, ticket of 15 bytes",
       .job = Job::kMint,
       .secret = "access-1",
       .ticket = {200, R"({"ticket":"0123456789abcde"})", {}},
       .answer = "bad-reply",
       .paths = {kTicketPath}},
      {.what = "mint, no server",
       .job = Job::kMint,
       .secret = "access-1",
       .offline = true,
       .answer = "unavailable"},
      {.what = "adopt, no server",
       .job = Job::kAdopt,
       .secret = "ticket-from-page-01",
       .offline = true,
       .answer = "unavailable"},
      {.what = "mint, session 403",
       .job = Job::kMint,
       .secret = "access-1",
       .session = {403, "", {}},
       .answer = "refused",
       .paths = {kTicketPath, kSessionPath}},
      {.what = "adopt, session 401",
       .job = Job::kAdopt,
       .secret = "ticket-from-page-01",
       .session = {401, "", {}},
       .answer = "refused",
       .paths = {kSessionPath}},
      {.what = "adopt, session 502",
       .job = Job::kAdopt,
       .secret = "ticket-from-page-01",
       .session = {502, "", {}},
       .answer = "unavailable",
       .paths = {kSessionPath}},
      {.what = "adopt, session not JSON",
       .job = Job::kAdopt,
       .secret = "ticket-from-page-01",
       .session = {200, "{user", {}},
       .answer = "bad-reply",
       .paths = {kSessionPath}},
      {.what = "adopt, session without a user",
       .job = Job::kAdopt,
       .secret = "ticket-from-page-01",
       .session = {200, R"({"token":"a","refreshToken":"minted-refresh-0001"})", {}},
       .answer = "bad-reply",
       .paths = {kSessionPath}},
      {.what = "mint, refresh token with %",
       .job = Job::kMint,
       .secret = "access-1",
       .session = {200,
                   R"({"user":{"id":"u-9"},"token":"a","refreshToken":"minted%refresh-01"})",
                   {}},
       .answer = "no-vault",
       .paths = {kTicketPath, kSessionPath}},
      {.what = "adopt, user id with a dot",
       .job = Job::kAdopt,
       .secret = "ticket-from-page-01",
       .session = {200,
                   R"({"user":{"id":"u.9"},"token":"a","refreshToken":"minted-refresh-0001"})",
                   {}},
       .answer = "no-vault",
       .paths = {kSessionPath}},
      {.what = "adopt, refresh token too short",
       .job = Job::kAdopt,
       .secret = "ticket-from-page-01",
       .session = {200, R"({"user":{"id":"u-9"},"token":"a","refreshToken":"short"})", {}},
       .answer = "no-vault",
       .paths = {kSessionPath}},
      {.what = "mint, vault write fails",
       .job = Job::kMint,
       .secret = "access-1",
       .write_error = true,
       .answer = "no-vault",
       .paths = {kTicketPath, kSessionPath}},
  };
  for (const RecordCase& c : cases) {
    // A new bench for each row keeps requests, context counts, vault and lock from leaking into
    // the next one.
    Bench bench;
    bench.offline = c.offline;
    // With a record already in place, a success has to replace it and a failure has to leave it
    // alone; both are checked below.
    bench.store(kStoredRecord);
    // Set after the record is stored, so that only the job's own write meets the error.
    if (c.write_error) bench.vault.write_error = "the vault is locked";
    bench.server.reply(kTicketPath, c.ticket);
    bench.server.reply(kSessionPath, c.session);
    if (c.hold_lock) bench.hold_lock();
    const char* name = c.job == Job::kMint ? "mint" : "adopt";

    // The job runs inside the lambda whose standard error is captured, so its result is carried
    // out through this optional.
    std::optional<CommandResult> result;
    const std::string logged = standard_error_of([&] {
      result = c.job == Job::kMint ? tamzo::mint_task(bench.maker(), c.secret)
                                   : tamzo::adopt_task(bench.maker(), c.secret);
    });

    EXPECT_EQ(answer_text(*result), c.answer) << c.what;
    // The log uses the answer itself as the outcome except on success: a held lock gives "mint:
    // busy", a finished adopt "adopt: shared record written".
    const std::string outcome = c.answer == "true" ? "shared record written" : c.answer;
    // The whole captured text is compared, so a second line, or a secret slipping into the log,
    // fails the row.
    EXPECT_EQ(logged, log_line(std::string(name) + ": " + outcome)) << c.what;
    // The order counts too: a mint whose ticket request fails must not go on to the session
    // request.
    EXPECT_EQ(bench.paths(), c.paths) << c.what;
    // Each job makes its context exactly once, even when it stops at a blank secret or a held
    // lock.
    EXPECT_EQ(bench.contexts_made, 1) << c.what;
    if (c.answer == "true") {
      const auto written = tamzo::signin::shared_record_from_json(bench.entry().value_or(""));
      EXPECT_TRUE(written.has_value()) << c.what;
      // An ASSERT would leave the test and drop the remaining rows, so the row is recorded as
      // failed and skipped before the record is dereferenced.
      if (!written.has_value()) continue;
      EXPECT_EQ(written->user_id, "u-9") << c.what;
      EXPECT_EQ(written->refresh_token, "minted-refresh-0001") << c.what;
    } else {
      // This also covers the rows where the server did open a session but its values could not be
      // stored.
      EXPECT_EQ(bench.entry(), kStoredRecord) << c.what << ": the vault is as it was";
    }
    // The lock is given back on every path; a lock held by another stays theirs.
    EXPECT_EQ(std::filesystem::exists(bench.lock_file()), c.hold_lock) << c.what;
    if (c.answer == "bad-token" || c.answer == "bad-ticket") {
      // Taking the lock would create the sign-in directory, so a missing directory shows that the
      // job stopped earlier. In the row with the lock held, the bench has created it.
      EXPECT_EQ(std::filesystem::exists(bench.dir()), c.hold_lock)
          << c.what << ": no lock is taken for an empty secret";
    }
  }
}

// White space matters only for deciding whether a secret is blank. A secret that passes that check
// is sent untrimmed, which these rows show by padding it.
TEST(SigninJobs, SecretsTravelAsReceived) {
  struct Case {
    const char* what;
    Job job;
    std::string secret;
    std::string authorization;  // of the ticket request; empty: none made
    std::string session_body;
  };
  // "Bearer " followed by "  access 1  " gives three spaces before "access"; the two at the end
  // don't survive the header. The adopted ticket goes into a JSON body instead, so its tab is
  // kept, written as the escape \t.
  const Case cases[] = {
      {"mint", Job::kMint, "  access 1  ", "Bearer   access 1",
       R"({"ticket":"ticket-0123456789abcdef"})"},
      {"adopt", Job::kAdopt, " ticket-from-page-01\t", "",
       "{\"ticket\":\" ticket-from-page-01\\t\"}"},
  };
  for (const Case& c : cases) {
    // Nothing is stored here, so these runs also show that both jobs succeed on an empty vault.
    Bench bench;
    bench.server.reply(kTicketPath, kTicketReply);
    bench.server.reply(kSessionPath, kSessionReply);
    std::optional<CommandResult> result;
    (void)standard_error_of([&] {
      result = c.job == Job::kMint ? tamzo::mint_task(bench.maker(), c.secret)
                                   : tamzo::adopt_task(bench.maker(), c.secret);
    });
    EXPECT_EQ(answer_text(*result), "true") << c.what;
    const auto requests = bench.requests();
    EXPECT_EQ(requests.size(), c.authorization.empty() ? 1u : 2u) << c.what;
    // The checks below index the first request and take the last, which would be undefined on an
    // empty list.
    if (requests.size() != (c.authorization.empty() ? 1u : 2u)) continue;
    if (!c.authorization.empty()) {
      // A header value loses its trailing white space on the wire; the rest is as given.
      EXPECT_EQ(requests[0].headers.find("Authorization")->second, c.authorization) << c.what;
    }
    // The last request is the session request for both jobs. For mint it carries the ticket the
    // server just issued, not the caller's secret.
    EXPECT_EQ(requests.back().body, c.session_body) << c.what;
  }
}

// Unlike the record cases, the defaults mean an empty vault, so rows that need a record must store
// one.
struct ForgetCase {
  const char* what;
  std::optional<std::string> stored = {};
  bool hold_lock = false;
  std::optional<std::string> read_error = {};
  std::optional<std::string> remove_error = {};
  std::string answer = {};
  std::string logged = {};
  // True for each run that leaves the vault empty, even if there was no valid record to sign out.
  bool stamp_written = false;
  std::vector<std::string> paths = {};
};

TEST(SigninJobs, ForgetSignsOutEverywhere) {
  // The paths and stamps reveal the order of steps: lock, read, logout request, delete, stamp. A
  // failing read sends no request; a failing delete comes after the logout request but leaves no
  // stamp. A record that can't be parsed counts as no record, so no logout is sent for it.
  const ForgetCase cases[] = {
      {.what = "a valid record",
       .stored = kStoredRecord,
       .answer = "true",
       .logged = "forget: record removed",
       .stamp_written = true,
       .paths = {kLogoutPath}},
      {.what = "no record",
       .answer = "false",
       .logged = "forget: no record",
       .stamp_written = true},
      {.what = "an invalid record",
       .stored = R"({"v":2})",
       .answer = "false",
       .logged = "forget: no record",
       .stamp_written = true},
      {.what = "lock held",
       .stored = kStoredRecord,
       .hold_lock = true,
       .answer = "busy",
       .logged = "forget: busy"},
      {.what = "vault read fails",
       .stored = kStoredRecord,
       .read_error = "no secret service",
       .answer = "no-vault",
       .logged = "forget: no-vault"},
      {.what = "vault delete fails",
       .stored = kStoredRecord,
       .remove_error = "locked",
       .answer = "no-vault",
       .logged = "forget: no-vault",
       .paths = {kLogoutPath}},
  };
  for (const ForgetCase& c : cases) {
    Bench bench;
    if (c.stored) bench.store(*c.stored);
    bench.vault.read_error = c.read_error;
    bench.vault.remove_error = c.remove_error;
    bench.server.reply(kLogoutPath, CannedReply{200, "", {}});
    if (c.hold_lock) bench.hold_lock();

    std::optional<CommandResult> result;
    const std::string logged =
        standard_error_of([&] { result = tamzo::forget_task(bench.maker()); });

    EXPECT_EQ(answer_text(*result), c.answer) << c.what;
    EXPECT_EQ(logged, log_line(c.logged)) << c.what;
    EXPECT_EQ(bench.paths(), c.paths) << c.what;
    EXPECT_EQ(std::filesystem::exists(bench.stamp_file()), c.stamp_written) << c.what;
    // Both "true" and "false" mean the vault ends up empty; they differ in whether a valid record
    // was there. The invalid record therefore answers "false" and is still deleted, while "busy"
    // and "no-vault" leave the entry in place.
    const bool removed = c.answer == "true" || c.answer == "false";
    EXPECT_EQ(bench.entry().has_value(), !removed && c.stored.has_value()) << c.what;
    EXPECT_EQ(std::filesystem::exists(bench.lock_file()), c.hold_lock) << c.what;
  }
}

TEST(SigninJobs, ForgetTwiceRemovesThenFindsNothingAndAdvancesTheStampBothTimes) {
  Bench bench;
  bench.store(kStoredRecord);
  bench.server.reply(kLogoutPath, CannedReply{200, "", {}});
  bench.write_stamp("9000000000000\n");  // ahead of the clock: each sign-out adds one
  std::vector<std::string> answers;
  std::vector<std::int64_t> stamps;
  (void)standard_error_of([&] {
    for (int i = 0; i < 2; ++i) {
      answers.push_back(answer_text(tamzo::forget_task(bench.maker())));
      // Read inside the loop, since the second run overwrites the first stamp.
      stamps.push_back(tamzo::signin::read_signed_out_at(bench.dir()));
    }
  });
  EXPECT_EQ(answers, (std::vector<std::string>{"true", "false"}));
  // With the old stamp ahead of the clock, the new one is the old plus one, so the stamp still
  // grows and a reader can tell that another sign-out took place.
  EXPECT_EQ(stamps, (std::vector<std::int64_t>{9000000000001, 9000000000002}));
  // Only the first run has a refresh token to send; the second finds no record and makes no
  // request. ASSERT guards the index below.
  ASSERT_EQ(bench.requests().size(), 1u);
  EXPECT_EQ(bench.requests()[0].body,
            R"({"everywhere":true,"refreshToken":"stored-refresh-0001"})");
}

}  // namespace
}  // namespace tamzo_test
