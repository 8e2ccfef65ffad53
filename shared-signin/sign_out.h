// Sign-out everywhere: ends the device-wide sign-in for all of the maker's apps at once.
#pragma once

#include "base/result.h"
#include "shared-signin/signin_context.h"
#include "shared-signin/signin_error.h"

namespace tamzo::signin {

// Under the device lock: reads the record; when it is valid, asks the server to sign its
// refresh token out everywhere (any failure ignored); deletes the vault entry (valid or not);
// advances the sign-out stamp. True when a valid record was present, false when none was;
// the sign-out is complete in both cases. Errors: kBusy (no lock: nothing else happens),
// kNoVault (the vault read or delete failed: the stamp is not written).
base::Result<bool, SigninError> sign_out_everywhere(const SharedSigninContext& context);

}  // namespace tamzo::signin
