// The four exchanges with the application server.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "base/secret_string.h"
#include "shared-signin/signin_error.h"
#include "shared-signin/signin_http.h"

namespace tamzo::signin {

inline constexpr std::string_view kRefreshPath = "/api/auth/refresh";
inline constexpr std::string_view kTicketPath = "/api/sso/ticket";
inline constexpr std::string_view kClientSessionPath = "/api/sso/client-session";
inline constexpr std::string_view kLogoutPath = "/api/auth/logout";
inline constexpr std::size_t kMinTicketBytes = 16;

struct RefreshedSession {
  base::SecretString token;
  base::SecretString refresh_token;
};

struct ClientSession {
  std::string user_id;
  base::SecretString access_token;
  base::SecretString refresh_token;
};

// The request bodies: compact JSON objects, members in the byte order of their keys.
base::SecretString refresh_body(std::string_view refresh_token);  // {"refreshToken":…}
base::SecretString ticket_body();                                 // {"panel":"zuvi-desktop"}
base::SecretString client_session_body(std::string_view ticket);  // {"ticket":…}
base::SecretString logout_body(
    std::string_view refresh_token);  // {"everywhere":true,"refreshToken":…}

// POST /api/auth/refresh. The reply's `token` and `refreshToken` must both be strings, else
// kBadReply.
base::Result<RefreshedSession, SigninNetError> refresh_session(const SigninHttpClient& client,
                                                               std::string_view refresh_token);

// POST /api/sso/ticket with "Authorization: Bearer <access_token>" (the token as given). The
// reply's `ticket` must be a string of at least 16 bytes, returned as it is; else kBadReply.
base::Result<base::SecretString, SigninNetError> request_sso_ticket(const SigninHttpClient& client,
                                                                    std::string_view access_token);

// POST /api/sso/client-session with the ticket as given. The reply must hold `user` an object
// with `id` a non-empty string, and `token` and `refreshToken` strings (either may be empty);
// else kBadReply.
base::Result<ClientSession, SigninNetError> redeem_client_session(const SigninHttpClient& client,
                                                                  std::string_view ticket);

// POST /api/auth/logout. Every failure is ignored; the reply is not read past its status.
void logout_everywhere(const SigninHttpClient& client, std::string_view refresh_token);

}  // namespace tamzo::signin
