#include "src/signin/signin_commands.h"

#include <optional>
#include <string>
#include <utility>

#include "base/secret_string.h"
#include "base/white_space.h"
#include "shared-signin/device_lock.h"
#include "shared-signin/shared_record.h"
#include "shared-signin/sign_out.h"
#include "shared-signin/signin_exchanges.h"
#include "shared-signin/signout_stamp.h"
#include "shared-signin/vault_record.h"
#include "src/signin/signed_out_watch.h"
#include "src/signin/signin_log.h"
#include "url/url.h"

namespace tamzo {
namespace {

constexpr std::string_view kNotOwnPage = "no";

CommandResult failure(std::string_view word) { return base::Error{std::string(word)}; }

// The word of a failed exchange in mint and share.
std::string_view exchange_word(signin::SigninNetError error) {
  switch (error) {
    case signin::SigninNetError::kRefused:
      return "refused";
    case signin::SigninNetError::kOffline:
      return "unavailable";
    case signin::SigninNetError::kBadReply:
      return "bad-reply";
  }
  return "unavailable";
}

// Redeems the ticket and writes the session as the shared record; the lock is held. An empty
// word is success.
std::string_view record_session(const signin::SharedSigninContext& context,
                                std::string_view ticket) {
  base::Result<signin::ClientSession, signin::SigninNetError> session =
      signin::redeem_client_session(context.client, ticket);
  if (!session.ok()) return exchange_word(session.error());
  const std::optional<signin::SharedRecord> record =
      signin::shared_record_new(session.value().user_id, session.value().refresh_token.view());
  if (!record) return "no-vault";
  const base::SecretString json = signin::shared_record_to_json(*record);
  if (!signin::vault_write_record(context, json.view()).ok()) return "no-vault";
  return {};
}

// The common course of mint and adopt: `secret` is the access token to trade for a ticket
// first, or the ticket itself.
CommandResult make_shared_record(const MakeSigninContext& make_context, std::string_view secret,
                                 bool secret_is_access_token) {
  const std::string_view name = secret_is_access_token ? "mint" : "adopt";
  const signin::SharedSigninContext context = make_context();
  std::string_view word;
  if (base::trim_white_space(secret).empty()) {
    word = secret_is_access_token ? "bad-token" : "bad-ticket";
  } else if (auto lock =
                 signin::acquire_device_lock(context.dir, context.lock_renewer, context.lock_wait);
             !lock.ok()) {
    word = "busy";
  } else {
    if (secret_is_access_token) {
      base::Result<base::SecretString, signin::SigninNetError> ticket =
          signin::request_sso_ticket(context.client, secret);
      word = ticket.ok() ? record_session(context, ticket.value().view())
                         : exchange_word(ticket.error());
    } else {
      word = record_session(context, secret);
    }
    signin::release_device_lock(lock.value());
  }
  if (word.empty()) {
    log_signin(std::string(name) + ": shared record written");
    return nlohmann::json(true);
  }
  log_signin(std::string(name) + ": " + std::string(word));
  return failure(word);
}

// Runs `job` on the blocking pool and waits for it; "worker" when it did not complete.
template <class Job>
CommandResult on_pool(fw::Runtime& runtime, Job job) {
  base::Result<CommandResult> done = runtime.spawn_blocking(std::move(job)).wait();
  if (!done.ok()) return failure(kSigninJobLost);
  return std::move(done.value());
}

// The checks of mint and share before their job: the answer when there is to be no job.
std::optional<CommandResult> before_job(bool own_page) {
  if (!own_page) return failure(kNotOwnPage);
  if (!shared_signin_enabled()) return nlohmann::json(false);
  return std::nullopt;
}

}  // namespace

CommandResult tamzo_signin_state(bool own_page, const MakeSigninContext& make_context) {
  if (!own_page) return failure(kNotOwnPage);
  bool signed_in = false;
  if (shared_signin_enabled()) {
    const signin::SharedSigninContext context = make_context();
    const auto record = signin::read_shared_record(context);
    signed_in = record.ok() && record.value().has_value();
  }
  return nlohmann::json{{"signed_in", signed_in}};
}

CommandResult tamzo_signin_mint(bool own_page, std::string_view access, fw::Runtime& runtime,
                                const MakeSigninContext& make_context) {
  if (auto answer = before_job(own_page)) return std::move(*answer);
  return on_pool(runtime, [make_context, token = base::SecretString(access)] {
    return mint_task(make_context, token.view());
  });
}

CommandResult tamzo_signin_share(bool own_page, std::string_view ticket, fw::Runtime& runtime,
                                 const MakeSigninContext& make_context) {
  if (auto answer = before_job(own_page)) return std::move(*answer);
  return on_pool(runtime, [make_context, secret = base::SecretString(ticket)] {
    return adopt_task(make_context, secret.view());
  });
}

CommandResult run_signin_blocking(fw::Runtime& runtime, const MakeSigninContext& make_context) {
  if (!shared_signin_enabled()) return nlohmann::json(false);
  return on_pool(runtime, [make_context] { return forget_task(make_context); });
}

CommandResult tamzo_signin_forget_here(const fw::Window& window, bool own_page,
                                       std::string_view panel_address, fw::Runtime& runtime,
                                       const MakeSigninContext& make_context) {
  if (!own_page) return failure(kNotOwnPage);
  CommandResult answer = run_signin_blocking(runtime, make_context);
  if (!answer.ok() || !answer.value().is_boolean()) return answer;
  last_signed_out_seen().exchange(signin::read_signed_out_at(signin::shared_signin_dir()));
  log_signin("forget: this app clears its cookies now");
  (void)window.clear_browsing_data();
  if (const std::optional<url::Url> panel = url::parse(panel_address)) {
    (void)window.navigate(*panel);
  }
  return answer;
}

CommandResult mint_task(const MakeSigninContext& make_context, std::string_view access) {
  return make_shared_record(make_context, access, true);
}

CommandResult adopt_task(const MakeSigninContext& make_context, std::string_view ticket) {
  return make_shared_record(make_context, ticket, false);
}

CommandResult forget_task(const MakeSigninContext& make_context) {
  const signin::SharedSigninContext context = make_context();
  const base::Result<bool, signin::SigninError> signed_out = signin::sign_out_everywhere(context);
  if (!signed_out.ok()) {
    const std::string word = signin::signin_error_word(signed_out.error());
    log_signin("forget: " + word);
    return failure(word);
  }
  log_signin(signed_out.value() ? "forget: record removed" : "forget: no record");
  return nlohmann::json(signed_out.value());
}

}  // namespace tamzo
