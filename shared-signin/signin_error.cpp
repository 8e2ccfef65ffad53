/*
 * Maps the error enums to fixed words through switches without a default case; a kText error
 * passes its own text through.
 */
#include "shared-signin/signin_error.h"

namespace tamzo::signin {

std::string_view signin_net_error_word(SigninNetError error) {
  switch (error) {
    case SigninNetError::kRefused:
      return "refused";
    case SigninNetError::kOffline:
      return "offline";
    case SigninNetError::kBadReply:
      return "bad-reply";
  }
  // Reached only by a value outside the enum, such as one made by a cast.
  return "offline";
}

std::string signin_error_word(const SigninError& error) {
  switch (error.kind) {
    case SigninErrorKind::kBusy:
      return "busy";
    case SigninErrorKind::kRefused:
      return "refused";
    case SigninErrorKind::kNoVault:
      return "no-vault";
    case SigninErrorKind::kText:
      return error.text;
  }
  return "busy";
}

}  // namespace tamzo::signin
