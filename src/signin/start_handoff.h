// The start-up hand-off: when another of the maker's apps holds the shared sign-in, the main
// window opens a one-time ticket address that signs the panel page in.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "shared-signin/signin_context.h"
#include "src/signin/signin_job_context.h"

namespace tamzo {

// Under the device lock: refreshes the stored record's session on the server, writes the
// rotated refresh token back, trades the new access token for a ticket and builds the
// hand-off address whose "next" is the start address's path. A refusal of either request
// deletes the vault entry. The failure words: "no-record", "refused", "offline", "busy",
// "no-vault".
base::Result<std::string, std::string_view> shared_session_handoff(
    const signin::SharedSigninContext& context, std::string_view start_address);

// The address the main window opens: the hand-off address, or a copy of `start_address`
// (always when the shared sign-in is off). With the sign-in on, the current sign-out stamp
// is first taken as seen. Logs one line: "start: off", "start: own sign-in (<word>)" or the
// hand-off.
std::string start_handoff(const std::string& start_address, const MakeSigninContext& make_context);

}  // namespace tamzo
