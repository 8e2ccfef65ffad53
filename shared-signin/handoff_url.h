// The browser address through which a ticket becomes a signed-in page, and its two helpers.
#pragma once

#include <string>
#include <string_view>

#include "base/secret_string.h"
#include "shared-signin/signin_http.h"

namespace tamzo::signin {

// Every byte but ASCII letters, digits and - . _ ~ as "%" and two upper-case hex digits.
std::string percent_encode_component(std::string_view text);

// Reduces any address to a path on the application host: trimmed of Unicode white space,
// cut after the first "://", from the first "/", "?" or "#" on (or "/" when there is none),
// with "/" in front when it does not begin with one. Tab, line feed and carriage return are
// removed and a leading run of "/" and "\" becomes one "/": a URL parser reads "/\" and
// "/<tab>/" as "//", which would lead off the host.
std::string normalize_next_path(std::string_view address);

// `base_address` "/api/sso/session?ticket=" ticket "&next=" next, both percent-encoded.
base::SecretString session_handoff_url(std::string_view base_address, std::string_view ticket,
                                       std::string_view next);
// The same with the client's base address.
base::SecretString session_handoff_url(const SigninHttpClient& client, std::string_view ticket,
                                       std::string_view next);

}  // namespace tamzo::signin
