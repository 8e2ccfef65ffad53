// The sign-in exchanges against a local HTTPS server standing in for the application server.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shared-signin/signin_exchanges.h"
#include "shared-signin/signin_http.h"
#include "tamzo/build_settings.h"
#include "tests/support/test_server.h"

namespace tamzo::signin {
namespace {

using namespace std::chrono_literals;
using tamzo_test::CannedReply;
using tamzo_test::TestServer;

// Tests start from the real defaults and change only the address and the extra authority, so time
// limits, body limit and user agent are the production ones unless a test sets them.
SigninClientSettings test_settings(const std::string& base_address) {
  SigninClientSettings settings = default_signin_client_settings();
  settings.base_address = base_address;
  settings.extra_ca_pem = tamzo_test::test_ca_pem();
  return settings;
}

SigninHttpClient test_client(const TestServer& server) {
  return make_signin_http_client(test_settings(server.base_address()));
}

// An empty error becomes "ok", so a success that should have failed shows up as a readable word in
// the comparison.
std::string error_word(const std::optional<SigninNetError>& error) {
  return error ? std::string(signin_net_error_word(*error)) : "ok";
}

// ---- the ticket exchange ----

struct TicketCase {
  const char* name;
  int status;
  std::string body;
  std::string expected;  // the ticket, or the error word
};

// The status is judged before the body. 401 and 403 are "refused" even with a good ticket inside,
// and any other status outside 2xx is "offline". Only a 2xx body is parsed, where anything but an
// object with a string ticket of at least 16 bytes is "bad-reply".
TEST(SigninExchanges, TicketReplies) {
  const TicketCase cases[] = {
      {"16-byte ticket", 200, R"({"ticket":"0123456789abcdef"})", "0123456789abcdef"},
      {"untrimmed ticket", 200, R"({"ticket":" 0123456789abcdef "})", " 0123456789abcdef "},
      {"other members", 200, R"({"x":[1],"ticket":"0123456789abcdefXYZ"})", "0123456789abcdefXYZ"},
      {"other members beyond a double and with lone surrogates", 200,
       R"({"x":1e400,"y":-1e400,"z":"\ud800","w":[{"\udc00":1e400}],"ticket":"0123456789abcdef"})",
       "0123456789abcdef"},
      {"any 2xx", 201, R"({"ticket":"0123456789abcdef"})", "0123456789abcdef"},
      {"15-byte ticket", 200, R"({"ticket":"0123456789abcde"})", "bad-reply"},
      {"ticket a number", 200, R"({"ticket":1234567890123456})", "bad-reply"},
      {"no ticket", 200, R"({"Ticket":"0123456789abcdef"})", "bad-reply"},
      {"an array", 200, R"(["0123456789abcdef"])", "bad-reply"},
      {"not JSON", 200, "<html>ticket</html>", "bad-reply"},
      {"trailing text", 200, R"({"ticket":"0123456789abcdef"} x)", "bad-reply"},
      {"NUL after the value", 200, std::string(R"({"ticket":"0123456789abcdef"})") + '\0',
       "bad-reply"},
      {"NUL and junk after the value", 200,
       std::string(R"({"ticket":"0123456789abcdef"})") + '\0' + "junk", "bad-reply"},
      {"NUL inside the ticket", 200, std::string(R"({"ticket":"0123456789)") + '\0' + "abcdef\"}",
       "bad-reply"},
      {"empty body", 200, "", "bad-reply"},
      {"no content", 204, "", "bad-reply"},
      {"byte-order mark", 200, "\xEF\xBB\xBF{\"ticket\":\"0123456789abcdef\"}", "bad-reply"},
      {"401", 401, R"({"ticket":"0123456789abcdef"})", "refused"},
      {"403", 403, "", "refused"},
      {"400", 400, "", "offline"},
      {"404", 404, "", "offline"},
      {"500", 500, R"({"ticket":"0123456789abcdef"})", "offline"},
      {"302 as the final status", 302, "", "offline"},
  };
  TestServer server;
  const SigninHttpClient client = test_client(server);
  for (const TicketCase& c : cases) {
    CannedReply reply{c.status, c.body, {}};
    // The redirect names a real address on the same server, so following it would be possible. The
    // expected "offline" shows that 302 is taken as the final answer.
    if (c.status == 302) reply.headers.emplace_back("Location", server.base_address() + "/x");
    // The path stays the same for every case, so each round has to set the reply before it sends
    // its request.
    server.reply("/api/sso/ticket", reply);
    const base::Result<base::SecretString, SigninNetError> ticket =
        request_sso_ticket(client, "access-1");
    // Ticket and error word share one string, so one comparison covers both kinds of case. No
    // expected ticket in the table is spelled like an error word.
    const std::string got = ticket.ok() ? std::string(ticket.value().view())
                                        : std::string(signin_net_error_word(ticket.error()));
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

// One request is sent and then read from the server's side, which shows what really leaves:
// method, path, body and the complete set of header names.
TEST(SigninExchanges, TicketRequestOnTheWire) {
  TestServer server;
  server.reply("/api/sso/ticket", CannedReply{200, R"({"ticket":"0123456789abcdef"})", {}});
  // This access token holds signs and a space that an encoding step would change. It must arrive
  // in the header byte for byte.
  ASSERT_TRUE(request_sso_ticket(test_client(server), "eyJ.a-b_c+/=~ x").ok());
  const std::vector<tamzo_test::SeenRequest> seen = server.requests();
  // The assertion stops the test when nothing arrived, because every line after it reads seen[0].
  ASSERT_EQ(seen.size(), 1U);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].path, "/api/sso/ticket");
  EXPECT_EQ(seen[0].body, R"({"panel":"zuvi-desktop"})");
  std::set<std::string> names;
  for (const auto& [name, value] : seen[0].headers) {
    // These four entries describe the two ends of the connection and are not headers that the
    // client sends, so they are left out before the sets are compared.
    if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" &&
        name != "LOCAL_PORT") {
      names.insert(name);
    }
  }
  // The comparison is exact in both directions. A header that libcurl adds by default, such as
  // Accept, fails it just as a missing one does.
  EXPECT_EQ(names, (std::set<std::string>{"Authorization", "Content-Length", "Content-Type", "Host",
                                          "User-Agent"}));
  EXPECT_EQ(server.requests()[0].headers.find("Authorization")->second, "Bearer eyJ.a-b_c+/=~ x");
  EXPECT_EQ(seen[0].headers.find("Content-Type")->second, "application/json");
  EXPECT_EQ(seen[0].headers.find("User-Agent")->second, "TamzoDesktop-Signin/0.1.0");
}

// ---- a token that cannot be a header value: nothing leaves ----

TEST(SigninExchanges, TokenThatIsNoHeaderValueSendsNothing) {
  // A line break inside a header value would end the header early and start a new line. The NUL
  // case is built with its length, 4, because a plain literal would stop after "ab".
  const std::string tokens[] = {"abc\ndef", "abc\r\ndef", std::string("ab\0c", 4), "abc\x7f",
                                "\x01token"};
  TestServer server;
  server.reply("/api/sso/ticket", CannedReply{200, R"({"ticket":"0123456789abcdef"})", {}});
  const SigninHttpClient client = test_client(server);
  for (const std::string& token : tokens) {
    const base::Result<base::SecretString, SigninNetError> ticket =
        request_sso_ticket(client, token);
    EXPECT_FALSE(ticket.ok()) << testing::PrintToString(token);
    if (ticket.ok()) continue;
    // There is no separate error for an unusable token; callers see the same "offline" as for a
    // failed connection.
    EXPECT_EQ(ticket.error(), SigninNetError::kOffline) << testing::PrintToString(token);
  }
  // The server had a good ticket ready, so the empty list shows that each token was turned down
  // before a request was made.
  EXPECT_TRUE(server.requests().empty());
}

// ---- a libcurl that cannot be loaded: nothing leaves ----

TEST(SigninExchanges, LibcurlThatCannotBeLoadedSendsNothing) {
  // The first two names fail at loading. The third names a library that exists on many systems but
  // lacks curl's functions, so loading may work and the lookup must fail. All three have to end in
  // an ordinary error, not a crash.
  const struct {
    const char* name;
    const char* file;
  } cases[] = {
      {"no such library", "libtamzo-no-such-curl.so.4"},
      {"no such file", "/nonexistent/libcurl.so.4"},
      {"a library without curl's functions", "libz.so.1"},
  };
  TestServer server;
  server.reply("/api/sso/ticket", CannedReply{200, R"({"ticket":"0123456789abcdef"})", {}});
  for (const auto& c : cases) {
    SigninClientSettings settings = test_settings(server.base_address());
    // The library is chosen through the settings of each client, so a failed load for one must not
    // spoil later clients. The last check of this test relies on that.
    settings.curl_library = c.file;
    const auto ticket = request_sso_ticket(make_signin_http_client(settings), "t");
    EXPECT_EQ(ticket.ok() ? "ok" : error_word(ticket.error()), "offline") << c.name;
  }
  EXPECT_TRUE(server.requests().empty());
  // The system's libcurl answers after them.
  EXPECT_TRUE(request_sso_ticket(test_client(server), "t").ok());
}

// Control bytes are refused except the tab, and so is 0x7f. Bytes from 0x80 up pass without a look
// at their encoding, and an empty value is valid because it has no bad byte.
TEST(SigninExchanges, HeaderValueBytes) {
  const struct {
    std::string value;
    bool valid;
  } cases[] = {
      {"plain", true},
      {"with space\tand tab", true},
      {"\xC3\xA9", true},
      {"", true},
      {"a\nb", false},
      {"a\rb", false},
      {std::string(1, '\0'), false},
      {"\x1f", false},
      {"\x7f", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_header_value(c.value), c.valid) << testing::PrintToString(c.value);
  }
}

// ---- the client-session exchange ----

struct SessionCase {
  // The name only labels a failure. The session's three values are joined into one expected
  // string, with bars that keep empty fields visible.
  const char* name;
  int status;
  std::string body;
  std::string expected;  // "user|token|refresh", or the error word
};

// The user id sits inside the "user" object and must be a non-empty string. The two tokens must be
// present as strings but may be empty, so "u||" is a success while a null or missing refresh token
// is a bad reply.
TEST(SigninExchanges, ClientSessionReplies) {
  const SessionCase cases[] = {
      {"all fields", 200, R"({"user":{"id":"u-1","name":"N"},"token":"at","refreshToken":"rt"})",
       "u-1|at|rt"},
      {"empty tokens", 200, R"({"user":{"id":"u"},"token":"","refreshToken":""})", "u||"},
      {"escapes decoded", 200, R"({"user":{"id":"\u0075"},"token":"a\"b","refreshToken":"\/"})",
       "u|a\"b|/"},
      {"skipped members of any JSON form", 200,
       R"({"n":1e400,"user":{"id":"u","x":"\ud800"},"token":"at","refreshToken":"rt","m":-1e400})",
       "u|at|rt"},
      {"NUL and junk after the value", 200,
       std::string(R"({"user":{"id":"u"},"token":"at","refreshToken":"rt"})") + '\0' + "}",
       "bad-reply"},
      {"user id empty", 200, R"({"user":{"id":""},"token":"at","refreshToken":"rt"})", "bad-reply"},
      {"user id a number", 200, R"({"user":{"id":7},"token":"at","refreshToken":"rt"})",
       "bad-reply"},
      {"user not an object", 200, R"({"user":"u","token":"at","refreshToken":"rt"})", "bad-reply"},
      {"no user", 200, R"({"token":"at","refreshToken":"rt"})", "bad-reply"},
      {"token a number", 200, R"({"user":{"id":"u"},"token":5,"refreshToken":"rt"})", "bad-reply"},
      {"no refresh token", 200, R"({"user":{"id":"u"},"token":"at"})", "bad-reply"},
      {"refresh token null", 200, R"({"user":{"id":"u"},"token":"at","refreshToken":null})",
       "bad-reply"},
      {"not an object", 200, "[]", "bad-reply"},
      {"401", 401, "", "refused"},
      {"403", 403, "", "refused"},
      {"500", 500, "", "offline"},
  };
  TestServer server;
  const SigninHttpClient client = test_client(server);
  for (const SessionCase& c : cases) {
    server.reply("/api/sso/client-session", CannedReply{c.status, c.body, {}});
    // The ticket is the same in every round, since only the reply matters here. What is sent for
    // unusual tickets is left to the next test.
    const base::Result<ClientSession, SigninNetError> session =
        redeem_client_session(client, "0123456789abcdef");
    std::string got;
    if (session.ok()) {
      got = session.value().user_id + "|" + std::string(session.value().access_token.view()) + "|" +
            std::string(session.value().refresh_token.view());
    } else {
      got = signin_net_error_word(session.error());
    }
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(SigninExchanges, ClientSessionSendsTheTicketUnchanged) {
  const struct {
    std::string ticket;
    std::string body;
  } cases[] = {
      {"0123456789abcdef", R"({"ticket":"0123456789abcdef"})"},
      {" padded ticket\t", R"({"ticket":" padded ticket\t"})"},
      {"quote\" back\\slash", R"({"ticket":"quote\" back\\slash"})"},
      {"line\nfeed \x01", R"({"ticket":"line\nfeed \u0001"})"},
      {"\xC3\xA9t\xC3\xA9", "{\"ticket\":\"\xC3\xA9t\xC3\xA9\"}"},
  };
  TestServer server;
  // The reply is a bare 401 because this test looks only at the requests; the results are dropped
  // in the loop.
  server.reply("/api/sso/client-session", CannedReply{401, "", {}});
  const SigninHttpClient client = test_client(server);
  for (const auto& c : cases) (void)redeem_client_session(client, c.ticket);
  const std::vector<tamzo_test::SeenRequest> seen = server.requests();
  // Requests and cases are matched by position, so a lost or repeated request would shift every
  // later pair. The assertion also keeps cases[i] inside the array.
  ASSERT_EQ(seen.size(), std::size(cases));
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].path, "/api/sso/client-session");
    EXPECT_EQ(seen[i].body, cases[i].body) << testing::PrintToString(cases[i].ticket);
    // This exchange carries the ticket in its body and takes no access token, so an Authorization
    // header would mean that something from another exchange leaked in.
    EXPECT_EQ(seen[i].headers.count("Authorization"), 0U);
  }
}

// ---- the refresh and logout exchanges ----

TEST(SigninExchanges, RefreshReplies) {
  const struct {
    const char* name;
    int status;
    std::string body;
    std::string expected;  // "token|refresh" or the error word
  } cases[] = {
      {"both strings", 200, R"({"token":"at","refreshToken":"rt","user":{}})", "at|rt"},
      {"skipped members of any JSON form", 200,
       R"({"token":"at","x":["\ud800",1e400,-1e400],"refreshToken":"rt"})", "at|rt"},
      {"NUL after the value", 200, std::string(R"({"token":"at","refreshToken":"rt"})") + '\0',
       "bad-reply"},
      {"no token", 200, R"({"refreshToken":"rt"})", "bad-reply"},
      {"refresh token a number", 200, R"({"token":"at","refreshToken":1})", "bad-reply"},
      {"not JSON", 200, "{", "bad-reply"},
      {"403", 403, "", "refused"},
      {"500", 500, "", "offline"},
  };
  TestServer server;
  const SigninHttpClient client = test_client(server);
  for (const auto& c : cases) {
    // The reply for this path is set anew before each call, while the server's request list keeps
    // growing and is looked at once after the loop.
    server.reply("/api/auth/refresh", CannedReply{c.status, c.body, {}});
    const base::Result<RefreshedSession, SigninNetError> session =
        refresh_session(client, "0123456789abcdef");
    const std::string got = session.ok() ? std::string(session.value().token.view()) + "|" +
                                               std::string(session.value().refresh_token.view())
                                         : std::string(signin_net_error_word(session.error()));
    EXPECT_EQ(got, c.expected) << c.name;
  }
  const std::vector<tamzo_test::SeenRequest> seen = server.requests();
  ASSERT_FALSE(seen.empty());
  // One request is enough to check, since every round sends the same token to the same path.
  EXPECT_EQ(seen[0].path, "/api/auth/refresh");
  EXPECT_EQ(seen[0].body, R"({"refreshToken":"0123456789abcdef"})");
}

TEST(SigninExchanges, LogoutSendsItsBodyAndIgnoresEveryReply) {
  // A 4096-byte token makes a body over 1 KiB: no "Expect: 100-continue" pause.
  const std::string long_token(4096, 'a');
  TestServer server;
  const SigninHttpClient client = test_client(server);
  // These stand for a success with an unusable body, a refusal and a server failure.
  // logout_everywhere returns nothing, so the only thing to observe is that each call sent its
  // request and came back.
  const CannedReply replies[] = {{200, "not json", {}}, {401, "", {}}, {500, "", {}}};
  for (const CannedReply& reply : replies) {
    server.reply("/api/auth/logout", reply);
    logout_everywhere(client, long_token);
  }
  const std::vector<tamzo_test::SeenRequest> seen = server.requests();
  // Exactly three means one request for each reply: a 401 or 500 neither stops the later calls nor
  // causes a repeat.
  ASSERT_EQ(seen.size(), 3U);
  for (const auto& request : seen) {
    EXPECT_EQ(request.path, "/api/auth/logout");
    EXPECT_EQ(request.body, R"({"everywhere":true,"refreshToken":")" + long_token + "\"}");
    EXPECT_EQ(request.headers.count("Expect"), 0U);
  }
}

// ---- replies that are too big, too slow, or never come ----

TEST(SigninExchanges, BodyBeyondTheLimitIsABadReply) {
  TestServer server;
  SigninClientSettings settings = test_settings(server.base_address());
  // The limit is lowered to 64 bytes so that both sides of it can be tried with short bodies.
  settings.max_body_bytes = 64;
  const SigninHttpClient client = make_signin_http_client(settings);
  // The text around the ticket takes 13 bytes: 11 up to and including the opening quote, and 2 for
  // the closing quote and brace. That leaves 51 letters for a body of exactly 64, which must pass.
  // One letter more makes 65 and must fail.
  const std::string at_limit = R"({"ticket":")" + std::string(64 - 13, 'a') + "\"}";
  ASSERT_EQ(at_limit.size(), 64U);
  const struct {
    std::string body;
    std::string expected;
  } cases[] = {
      {at_limit, std::string(64 - 13, 'a')},
      {R"({"ticket":")" + std::string(64 - 12, 'a') + "\"}", "bad-reply"},
  };
  for (const auto& c : cases) {
    // Both bodies are valid JSON with a long enough ticket, so only the size can separate the two
    // results.
    server.reply("/api/sso/ticket", CannedReply{200, c.body, {}});
    const base::Result<base::SecretString, SigninNetError> ticket = request_sso_ticket(client, "t");
    EXPECT_EQ(ticket.ok() ? std::string(ticket.value().view()) : error_word(ticket.error()),
              c.expected)
        << c.body.size();
  }
}

TEST(SigninExchanges, HugeAndDeepBodiesEndAsBadReplies) {
  TestServer server;
  const SigninHttpClient client = test_client(server);
  // With the default limit of 1,048,576 bytes, the first body is too large at 2,097,154. The two
  // deep ones, at 1,000,000 and 900,000 bytes, stay under it and reach the parser, which has to
  // survive the nesting. The closed one is then a bad reply for being an array.
  const std::string bodies[] = {
      std::string(2 << 20, ' ') + "{}",                     // over 1 MiB
      std::string(500000, '[') + std::string(500000, ']'),  // deep, but JSON
      std::string(900000, '['),                             // deep, never closed
      "{\"ticket\":\"\xFF\xFE 0123456789abcdef\"}",         // not UTF-8
  };
  for (const std::string& body : bodies) {
    server.reply("/api/sso/ticket", CannedReply{200, body, {}});
    const base::Result<base::SecretString, SigninNetError> ticket = request_sso_ticket(client, "t");
    EXPECT_FALSE(ticket.ok()) << body.size();
    if (ticket.ok()) continue;
    // The word matters as much as the failure: a reply did arrive, so these must not be reported
    // as "offline".
    EXPECT_EQ(ticket.error(), SigninNetError::kBadReply) << body.size();
  }
}

// What separates the two errors is whether a status was received. Without one the exchange is
// "offline"; with one but no complete body it is a bad reply. The cases stop the exchange at the
// connection, the handshake, the status and the body.
TEST(SigninExchanges, TimeOutsEndTheExchange) {
  TestServer server;
  server.hang("/api/sso/ticket");
  server.stall_body("/api/sso/client-session");
  // Its port can be connected to but never answers the TLS handshake, so only the client's own
  // time limit can end that attempt.
  tamzo_test::SilentListener silent;
  const int nobody = tamzo_test::closed_port();

  SigninClientSettings quick = test_settings(server.base_address());
  // These short limits serve the cases that must run into them, and keep the whole test quick.
  quick.connect_timeout = 300ms;
  quick.request_timeout = 500ms;
  const SigninHttpClient client = make_signin_http_client(quick);
  // Time enough for the handshake and the status even on a loaded machine (a sanitizer build
  // of the server is slow to shake hands); the same time again for the body.
  SigninClientSettings patient = quick;
  // The stalled body gives a bad reply only if the status arrives first. Too short a limit would
  // end the exchange before that and report "offline" instead.
  patient.connect_timeout = 3s;
  patient.request_timeout = 3s;
  SigninClientSettings to_silent = quick;
  to_silent.base_address = "https://localhost:" + std::to_string(silent.port());
  SigninClientSettings to_nobody = quick;
  to_nobody.base_address = "https://127.0.0.1:" + std::to_string(nobody);
  SigninClientSettings untrusted = quick;
  // With the extra authority gone the handshake fails on the certificate, and no status is
  // received. That counts as "offline", not as a refusal.
  untrusted.extra_ca_pem.clear();  // the system store alone does not know the test CA

  const struct {
    const char* name;
    SigninHttpClient client;
    bool ticket;  // the ticket exchange, else the client-session one
    SigninNetError expected;
  } cases[] = {
      {"no reply after the request", client, true, SigninNetError::kOffline},
      {"body stalls after the status", make_signin_http_client(patient), false,
       SigninNetError::kBadReply},
      {"TLS handshake never answered", make_signin_http_client(to_silent), true,
       SigninNetError::kOffline},
      {"connection refused", make_signin_http_client(to_nobody), true, SigninNetError::kOffline},
      {"certificate not trusted", make_signin_http_client(untrusted), false,
       SigninNetError::kOffline},
  };
  for (const auto& c : cases) {
    // It stays empty when an exchange succeeds, and error_word then gives "ok", so an unexpected
    // success fails the comparison below.
    std::optional<SigninNetError> error;
    // The two exchanges return different types, so each result stays in its branch and only the
    // error is carried out.
    if (c.ticket) {
      const auto result = request_sso_ticket(c.client, "t");
      if (!result.ok()) error = result.error();
    } else {
      const auto result = redeem_client_session(c.client, "0123456789abcdef");
      if (!result.ok()) error = result.error();
    }
    EXPECT_EQ(error_word(error), error_word(c.expected)) << c.name;
  }
  // The server's own account: it sent the status, then stalled the body.
  EXPECT_TRUE(server.wait_for_stalled_bodies(1));
}

TEST(SigninExchanges, LogoutToAServerThatNeverAnswersReturns) {
  TestServer server;
  // The server takes the request but never sends a status, so the call can end only through the
  // client's time limit.
  server.hang("/api/auth/logout");
  SigninClientSettings quick = test_settings(server.base_address());
  // Time enough to send the request even on a loaded machine, which is all the client does
  // before it waits for the status that never comes.
  quick.request_timeout = 2s;
  // Coming back from this call is the main check, as it returns nothing. Without a limit on the
  // whole request the test would hang here.
  logout_everywhere(make_signin_http_client(quick), "0123456789abcdef");
  // The request may still be on its way into the server's handler when the client gives up.
  EXPECT_TRUE(server.wait_for_requests(1));
  // The wait above is satisfied by the first request; the exact count adds that the client did not
  // try again after its time ran out.
  EXPECT_EQ(server.requests().size(), 1U);
}

// ---- the defaults ----

TEST(SigninHttpClient, Defaults) {
  // The defaults are pinned one by one because most other tests overwrite some of them and would
  // not notice a change.
  const SigninClientSettings settings = default_signin_client_settings();
  EXPECT_EQ(settings.base_address, "https://" + std::string(tamzo::settings::kAppHost));
  EXPECT_EQ(settings.user_agent, "TamzoDesktop-Signin/0.1.0");
  EXPECT_EQ(settings.connect_timeout, 4s);
  EXPECT_EQ(settings.request_timeout, 8s);
  // The extra authority comes from the build settings and may be empty, in which case only the
  // system bundle named next is left.
  EXPECT_EQ(settings.extra_ca_pem, tamzo::settings::kTestCaPem);
  EXPECT_EQ(settings.system_ca_bundle, "/etc/ssl/certs/ca-certificates.crt");
  // This is 1,048,576 bytes. The test with huge bodies is sized around it, so changing the limit
  // means choosing new body sizes there.
  EXPECT_EQ(settings.max_body_bytes, std::size_t{1} << 20);
  EXPECT_EQ(settings.curl_library, "libcurl.so.4");
  // Address and path are simply joined, so the base must not end with a slash and the path has to
  // begin with one.
  EXPECT_EQ(signin_address(signin_http_client(), "/api/sso/ticket"),
            "https://" + std::string(tamzo::settings::kAppHost) + "/api/sso/ticket");
}

// The default client, pointed at the test server, trusts it through the build's test
// certificate (when this build has one and the server presents it).
TEST(SigninHttpClient, DefaultClientTrustsTheBuildsTestCertificate) {
  // The test has meaning only when the build's certificate is the one behind the test server. With
  // an empty or different one the handshake would fail for reasons unrelated to the default
  // client.
  if (tamzo::settings::kTestCaPem.empty() ||
      tamzo_test::test_ca_pem() != tamzo::settings::kTestCaPem) {
    GTEST_SKIP() << "this build has no test certificate, or the server presents another";
  }
  TestServer server;
  server.reply("/api/sso/ticket", CannedReply{200, R"({"ticket":"0123456789abcdef"})", {}});
  // test_settings is not used here because it sets extra_ca_pem itself and would hide a default
  // client that lacks the build's certificate.
  SigninClientSettings settings = default_signin_client_settings();
  settings.base_address = server.base_address();
  const auto ticket = request_sso_ticket(make_signin_http_client(settings), "t");
  // The assertion must come before value() is used, and it prints the error word because a
  // handshake failure shows up here only as "offline".
  ASSERT_TRUE(ticket.ok()) << signin_net_error_word(ticket.error());
  EXPECT_EQ(ticket.value().view(), "0123456789abcdef");
}

}  // namespace
}  // namespace tamzo::signin
