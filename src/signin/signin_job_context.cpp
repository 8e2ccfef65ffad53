#include "src/signin/signin_job_context.h"

#include "src/signin/system_vault.h"

namespace tamzo {

signin::SharedSigninContext system_signin_context() {
  return signin::make_shared_signin_context(system_vault());
}

}  // namespace tamzo
