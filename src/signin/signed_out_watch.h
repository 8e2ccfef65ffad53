// Noticing a sign-out made elsewhere on the machine: the switch of the shared sign-in,
// the last stamp this process acted on, the watch step, the watcher thread and the focus
// handler of the main window.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "framework/app.h"

namespace tamzo {

// Off only when TAMZO_SHARED_SIGNIN, trimmed of Unicode white space, is exactly "0";
// read afresh on every call.
bool shared_signin_enabled();
bool shared_signin_enabled_for(const std::optional<std::string>& value);

// The last sign-out stamp this process acted on or took as known. Process-wide.
std::atomic<std::int64_t>& last_signed_out_seen();

// One check: a stamp newer than the last one seen clears the window's browsing data and
// loads the start address again. False when the window no longer answers.
bool signed_out_watch_step(const fw::Window& window, const std::string& start_address);

// Runs a step every 1.5 seconds until one answers false.
void signin_watcher_thread(fw::Window window, std::string start_address);

// Runs a step whenever the window gains the focus.
void signin_focus_handler(const fw::Window& window, bool focused, const std::string& start_address);

}  // namespace tamzo
