#include "src/signin/signin_job_context.h"

#include "platform/credential_vault.h"

namespace tamzo {

signin::SharedSigninContext system_signin_context() {
  return signin::make_shared_signin_context(platform::secret_service_vault());
}

}  // namespace tamzo
