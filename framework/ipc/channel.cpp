/*
 * Takes a page's message through parsing, the invoke key check and the access grants, then hands
 * it to the core commands or the application's handler. A failure at any stage rejects through
 * `responder` and ends the call there. Grants are looked up before the command is routed, so a
 * page without one is told "not allowed" even for a command that does not exist.
 */
#include "framework/ipc/channel.h"

#include "framework/asset_scheme_name.h"
#include "framework/core/core_commands.h"
#include "url/url.h"

namespace fw {

std::string not_allowed_text(std::string_view command, std::string_view label) {
  return "command " + std::string(command) + " not allowed on window \"" + std::string(label) +
         "\" for this page";
}

std::string unknown_command_text(std::string_view command) {
  return "command " + std::string(command) + " not found";
}

void handle_page_message(const App& app, const ChannelSetup& setup, const Window& window,
                         std::optional<std::string_view> page_url, IpcText text,
                         Responder responder) {
  auto message = setup.reader->read(text);
  if (!message) return responder.reject(message.error());
  if (!invoke_key_matches(setup.invoke_key, message->key)) {
    return responder.reject("invalid invoke key");
  }

  std::optional<url::Url> page;
  if (page_url) page = url::parse(*page_url);
  Caller caller;
  caller.window_label = window.label();
  caller.webview_label = window.label();
  caller.local = page && page->scheme() == kAssetScheme;
  // Points into the local `page`, so it is valid only during this call. It stays null for a local
  // page and when there is no parsed URL.
  caller.page = page && !caller.local ? &*page : nullptr;
  std::vector<const AccessGrant*> grants =
      admitting_grants(setup.access_control->capabilities, message->command, caller);
  if (grants.empty()) return responder.reject(not_allowed_text(message->command, window.label()));

  Invoke invoke{std::move(message->command),
                std::move(message->args),
                app,
                window,
                responder,
                std::move(grants)};
  // Copied because `invoke` is moved away below, while the name is still needed for routing and
  // for the rejection text.
  std::string command = invoke.command;
  bool served = false;
  if (command.rfind("plugin:", 0) == 0) {
    served = dispatch_core_command(app, std::move(invoke));
  } else if (setup.handler && *setup.handler) {
    served = (*setup.handler)(std::move(invoke));
  }
  // `invoke` got its own copy of `responder`, so this one can still be asked. An answer already
  // given is not followed by a second.
  if (!served && !responder.answered()) responder.reject(unknown_command_text(command));
}

}  // namespace fw
