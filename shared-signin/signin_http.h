// The sign-in HTTP client: blocking POSTs of JSON to the application server over libcurl,
// TLS verified, and the reading of replies. libcurl is loaded by the first request.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/secret_string.h"
#include "shared-signin/secret_json.h"
#include "shared-signin/signin_error.h"

namespace tamzo::signin {

inline constexpr std::string_view kSigninUserAgent = "TamzoDesktop-Signin/0.1.0";
inline constexpr std::string_view kSystemCaBundle = "/etc/ssl/certs/ca-certificates.crt";
inline constexpr std::string_view kCurlLibraryFile = "libcurl.so.4";
inline constexpr std::size_t kMaxReplyBodyBytes = std::size_t{1} << 20;

struct SigninClientSettings {
  // "https://" and the application host, no trailing slash; requests append their path.
  std::string base_address;
  std::string user_agent;
  std::chrono::milliseconds connect_timeout{0};
  // At most this long until the reply's status, and at most this long again for its body.
  std::chrono::milliseconds request_timeout{0};
  // A PEM certificate trusted beside the system store; empty in production builds.
  std::string extra_ca_pem;
  std::string system_ca_bundle;
  std::size_t max_body_bytes = kMaxReplyBodyBytes;  // a longer body is not read
  std::string curl_library;                         // the libcurl file the requests load
};

// "https://" + the application host of the build, the user agent above, 4 s to connect,
// 8 s per request, the build's test certificate (if any), the system's libcurl.
SigninClientSettings default_signin_client_settings();

struct SigninHttpClient {
  SigninClientSettings settings;
  // The system bundle followed by `extra_ca_pem`, given to curl in place of its own store;
  // empty when there is no extra certificate.
  std::string ca_blob;
};

SigninHttpClient make_signin_http_client(SigninClientSettings settings);
// The client with the default settings.
SigninHttpClient signin_http_client();

// The base address followed directly by `path` (which begins with "/").
std::string signin_address(const SigninHttpClient& client, std::string_view path);

// What arrived: the final status and, for a 2xx status when the body was asked for, the body
// and whether all of it was read in time (and within the size limit).
struct HttpReply {
  long status = 0;
  bool body_complete = false;
  base::SecretString body;
};

enum class BodyReading { kRead, kDrop };

struct SigninRequest {
  std::string_view path;
  std::string_view json_body;                // sent as it is, application/json
  std::optional<std::string_view> bearer;    // "Authorization: Bearer <token>" when set
  BodyReading reading = BodyReading::kRead;  // kDrop: stop at the status
};

// True when every byte may stand in a header value: tab, or a byte from 0x20 up, but DEL.
bool is_valid_header_value(std::string_view value);

// Sends the POST and waits for the reply's status (and body). kOffline when no status came:
// no connection, TLS failure, the time-out, or a bearer token that is not a valid header
// value or a libcurl that cannot be loaded (then nothing is sent at all). Redirects are not
// followed.
base::Result<HttpReply, SigninNetError> send_signin_request(const SigninHttpClient& client,
                                                            const SigninRequest& request);

// 401 or 403: kRefused. 200 to 299: the body as one JSON value of any kind, or kBadReply when
// it was not read whole or is not JSON. Any other status: kOffline.
base::Result<SecretJson, SigninNetError> read_json_reply(const HttpReply& reply);

}  // namespace tamzo::signin
