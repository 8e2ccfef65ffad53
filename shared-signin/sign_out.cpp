#include "shared-signin/sign_out.h"

#include "shared-signin/device_lock.h"
#include "shared-signin/signin_exchanges.h"
#include "shared-signin/signout_stamp.h"
#include "shared-signin/unix_time.h"
#include "shared-signin/vault_record.h"

namespace tamzo::signin {

base::Result<bool, SigninError> sign_out_everywhere(const SharedSigninContext& context) {
  base::Result<DeviceLock, DeviceLockError> acquired =
      acquire_device_lock(context.dir, context.lock_renewer, context.lock_wait);
  if (!acquired.ok()) return SigninError{SigninErrorKind::kBusy, {}};
  DeviceLock& lock = acquired.value();

  const base::Result<std::optional<SharedRecord>> record = read_shared_record(context);
  if (!record.ok()) {
    release_device_lock(lock);
    return SigninError{SigninErrorKind::kNoVault, {}};
  }
  const bool had_record = record.value().has_value();
  if (had_record) logout_everywhere(context.client, record.value()->refresh_token.view());

  if (!vault_delete_record(context).ok()) {
    release_device_lock(lock);
    return SigninError{SigninErrorKind::kNoVault, {}};
  }

  // The stamp only ever grows, even when the apps' clocks differ. The directory was checked
  // when the lock was taken; it is made again in case it went in the meantime.
  if (prepare_signin_dir(context.dir).ok()) {
    const std::int64_t stamp = next_signed_out_at(now_unix_ms(), read_signed_out_at(context.dir));
    (void)write_signed_out_at(context.dir.path, stamp);
  }
  release_device_lock(lock);
  return had_record;
}

}  // namespace tamzo::signin
