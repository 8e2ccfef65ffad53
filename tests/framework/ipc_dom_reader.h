// The message reader as it was before it read with simdjson's On-Demand API: a DOM parse,
// then a copy into nlohmann values. Kept as the oracle of the reader's tests.
#pragma once

#include <string_view>

#include "base/result.h"
#include "framework/ipc/message.h"

namespace fw {

base::Result<IpcMessage> read_ipc_message_with_dom(std::string_view text);

}  // namespace fw
