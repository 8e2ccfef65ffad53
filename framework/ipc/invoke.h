// One admitted command call, as the application's handler receives it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/acl.h"
#include "framework/app.h"
#include "framework/ipc/responder.h"

namespace fw {

struct Invoke {
  std::string command;
  nlohmann::json body;  // the call's arguments
  App app;
  Window window;  // the calling webview window
  Responder responder;
  std::vector<const AccessGrant*> grants;  // the grants that admitted the call
};

// Returns whether the handler serves the command. A handler that does not must leave
// the call unanswered; the framework then rejects it as an unknown command.
using InvokeHandler = std::function<bool(Invoke)>;

}  // namespace fw
