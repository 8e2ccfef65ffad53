#include "src/signin/start_handoff.h"

#include <optional>
#include <utility>

#include "base/secret_string.h"
#include "shared-signin/device_lock.h"
#include "shared-signin/handoff_url.h"
#include "shared-signin/shared_record.h"
#include "shared-signin/signin_exchanges.h"
#include "shared-signin/signout_stamp.h"
#include "shared-signin/vault_record.h"
#include "src/signin/signed_out_watch.h"
#include "src/signin/signin_log.h"

namespace tamzo {
namespace {

using Handoff = base::Result<std::string, std::string_view>;

// A refusal ends the shared sign-in for every app: the entry goes (a failed delete is let be).
std::string_view refused(const signin::SharedSigninContext& context) {
  (void)signin::vault_delete_record(context);
  return "refused";
}

// The steps that need the lock, which the caller holds.
Handoff handoff_under_lock(const signin::SharedSigninContext& context,
                           std::string_view start_address) {
  const auto stored = signin::read_shared_record(context);
  if (!stored.ok()) return std::string_view("no-vault");
  if (!stored.value()) return std::string_view("no-record");
  const signin::SharedRecord& record = *stored.value();

  const base::Result<signin::RefreshedSession, signin::SigninNetError> refreshed =
      signin::refresh_session(context.client, record.refresh_token.view());
  if (!refreshed.ok()) {
    if (refreshed.error() == signin::SigninNetError::kRefused) return refused(context);
    return std::string_view("offline");
  }

  const std::optional<signin::SharedRecord> rotated =
      signin::shared_record_new(record.user_id, refreshed.value().refresh_token.view());
  if (!rotated) return std::string_view("no-vault");
  if (!signin::vault_write_record(context, signin::shared_record_to_json(*rotated).view()).ok()) {
    return std::string_view("no-vault");
  }

  const base::Result<base::SecretString, signin::SigninNetError> ticket =
      signin::request_sso_ticket(context.client, refreshed.value().token.view());
  if (!ticket.ok()) {
    if (ticket.error() == signin::SigninNetError::kRefused) return refused(context);
    return std::string_view("offline");
  }
  const base::SecretString address = signin::session_handoff_url(
      context.client, ticket.value().view(), signin::normalize_next_path(start_address));
  return std::string(address.view());
}

}  // namespace

Handoff shared_session_handoff(const signin::SharedSigninContext& context,
                               std::string_view start_address) {
  auto lock = signin::acquire_device_lock(context.dir, context.lock_renewer, context.lock_wait);
  if (!lock.ok()) return std::string_view("busy");
  Handoff handoff = handoff_under_lock(context, start_address);
  signin::release_device_lock(lock.value());
  return handoff;
}

std::string start_handoff(const std::string& start_address, const MakeSigninContext& make_context) {
  if (!shared_signin_enabled()) {
    log_signin("start: off");
    return start_address;
  }
  const signin::SharedSigninContext context = make_context();
  // Sign-outs made before this start are known; the watcher acts only on later ones.
  last_signed_out_seen().exchange(signin::read_signed_out_at(context.dir));
  Handoff handoff = shared_session_handoff(context, start_address);
  if (!handoff.ok()) {
    log_signin("start: own sign-in (" + std::string(handoff.error()) + ")");
    return start_address;
  }
  log_signin("start: shared session \u2192 ticket hand-off");
  return std::move(handoff).value();
}

}  // namespace tamzo
