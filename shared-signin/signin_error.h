// The errors of the sign-in library and the outcome words that stand for them.
#pragma once

#include <string>
#include <string_view>

namespace tamzo::signin {

// The error of one server exchange.
enum class SigninNetError {
  kRefused,   // the server answered 401 or 403
  kOffline,   // not sent or not answered, or any other status outside 200 to 299
  kBadReply,  // a 2xx reply whose body could not be read in time, is not JSON or lacks a field
};

// "refused", "offline" or "bad-reply".
std::string_view signin_net_error_word(SigninNetError error);

// The error of the sign-in jobs, in this order.
enum class SigninErrorKind {
  kBusy = 0,     // the device lock was not obtained
  kRefused = 1,  // the server refused the token
  kNoVault = 2,  // the credential vault failed
  kText = 3,     // an error text, which is its own word
};

struct SigninError {
  SigninErrorKind kind = SigninErrorKind::kBusy;
  std::string text;  // for kText only
};

// "busy", "refused", "no-vault", or the text of a kText error.
std::string signin_error_word(const SigninError& error);

}  // namespace tamzo::signin
