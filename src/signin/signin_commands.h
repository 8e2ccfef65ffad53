// The five sign-in commands of the panel page: the state query, mint and share (the page's
// own sign-in becomes the shared record), and sign-out everywhere with or without clearing
// the calling window's web session.
//
// The state query runs at once on the caller's thread. The others run as tasks: their checks
// of the caller and of the switch come first, then one job on the runtime's blocking pool,
// which builds its own context, does the vault, lock and network work and logs its outcome.
#pragma once

#include <string_view>

#include "framework/app.h"
#include "framework/runtime/runtime.h"
#include "src/command/command_result.h"
#include "src/signin/signin_job_context.h"

namespace tamzo {

// The answer of a blocking job that did not complete (it threw or was dropped unrun).
inline constexpr std::string_view kSigninJobLost = "worker";

// ---- the commands (`own_page`: whether the calling window is on the application's page)

// "no" off the own page; {"signed_in": false} with the shared sign-in off; otherwise
// whether the vault holds a valid record (a vault error reads as false). No lock, no request.
CommandResult tamzo_signin_state(bool own_page, const MakeSigninContext& make_context);

// "no" off the own page; false with the shared sign-in off; otherwise mint_task on the pool.
CommandResult tamzo_signin_mint(bool own_page, std::string_view access, fw::Runtime& runtime,
                                const MakeSigninContext& make_context);

// "no" off the own page; false with the shared sign-in off; otherwise adopt_task on the pool.
CommandResult tamzo_signin_share(bool own_page, std::string_view ticket, fw::Runtime& runtime,
                                 const MakeSigninContext& make_context);

// The road of both forget commands: false with the shared sign-in off (nothing touched),
// otherwise forget_task on the pool.
CommandResult run_signin_blocking(fw::Runtime& runtime, const MakeSigninContext& make_context);

// "no" off the own page; otherwise run_signin_blocking, and on a boolean answer the window's
// own session goes too: the stamp just written is taken as seen (so this process's watcher
// leaves it alone), the browsing data is cleared and `panel_address` is loaded (errors of
// both ignored). An error answer is passed on and the window is left as it is.
CommandResult tamzo_signin_forget_here(const fw::Window& window, bool own_page,
                                       std::string_view panel_address, fw::Runtime& runtime,
                                       const MakeSigninContext& make_context);

// ---- the jobs (blocking; each builds its context, logs one line and answers)

// The access token, untrimmed, for a one-time ticket, the ticket for a session, and that
// session's user id and refresh token become the shared record, all under the device lock.
// Errors: "bad-token" (only white space), "busy", "refused", "unavailable", "bad-reply",
// "no-vault". The vault is changed only by a successful write.
CommandResult mint_task(const MakeSigninContext& make_context, std::string_view access);

// As mint_task from a ticket the page already holds. Errors: "bad-ticket" and the rest of
// mint_task's but "bad-token".
CommandResult adopt_task(const MakeSigninContext& make_context, std::string_view ticket);

// Sign-out everywhere: true when a record was removed, false when there was none; errors
// "busy", "no-vault" (or the error's own word).
CommandResult forget_task(const MakeSigninContext& make_context);

}  // namespace tamzo
