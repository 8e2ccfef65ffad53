#include "src/signin/signin_job_context.h"

#include "src/signin/system_vault.h"

namespace tamzo {

signin::SharedSigninContext system_signin_context(signin::LockRenewer& lock_renewer) {
  return signin::make_shared_signin_context(system_vault(), lock_renewer);
}

MakeSigninContext system_signin_contexts(signin::LockRenewer& lock_renewer) {
  return [&lock_renewer] { return system_signin_context(lock_renewer); };
}

}  // namespace tamzo
