// Where each sign-in job gets its context: built afresh per job and dropped at its end.
#pragma once

#include <functional>

#include "shared-signin/signin_context.h"

namespace tamzo {

// Builds the context of one job. Tests hand in their own vault, directory and client.
using MakeSigninContext = std::function<signin::SharedSigninContext()>;

// The context on this machine: the Secret Service vault, `lock_renewer` (which outlives the
// job), the sign-in directory of this process's environment, the 3-second lock wait and the
// build's sign-in HTTP client.
signin::SharedSigninContext system_signin_context(signin::LockRenewer& lock_renewer);

// Builds system_signin_context(lock_renewer) for each job; the renewer outlives them all.
MakeSigninContext system_signin_contexts(signin::LockRenewer& lock_renewer);

}  // namespace tamzo
