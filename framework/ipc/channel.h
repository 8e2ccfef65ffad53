// The native end of the IPC channel: from a page's message to an answered command.
#pragma once

#include <string_view>

#include "framework/app.h"
#include "framework/ipc/invoke.h"
#include "framework/ipc/message.h"

namespace fw {

struct ChannelSetup {
  std::string_view invoke_key;
  const AccessControl* access_control = nullptr;
  const InvokeHandler* handler = nullptr;  // may be null: no application commands
  IpcMessageReader* reader = nullptr;      // the loop thread's
};

// Admits or refuses one message of a page in `window` whose top-level document is at
// `page_url`, and routes an admitted call to the core plugins or the application.
// Loop thread. Every path answers `responder` exactly once (a task may answer later).
void handle_page_message(const App& app, const ChannelSetup& setup, const Window& window,
                         std::optional<std::string_view> page_url, IpcText text,
                         Responder responder);

// The texts of refusals.
std::string not_allowed_text(std::string_view command, std::string_view label);
std::string unknown_command_text(std::string_view command);

}  // namespace fw
