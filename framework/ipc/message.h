// The message a page posts for one command call.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace fw {

inline constexpr std::size_t kMaxMessageBytes = 64u << 20;
inline constexpr std::size_t kMaxMessageDepth = 128;

struct IpcMessage {
  std::string key;
  std::string command;
  nlohmann::json args;  // any JSON value; an object normally
};

// Parses {"key": string, "cmd": string, "args": any}. Anything else (not JSON, too big,
// nested too deeply, other members, wrong types) is an error.
base::Result<IpcMessage> parse_ipc_message(std::string_view text);

// Compares in time that does not depend on where the texts differ.
bool invoke_key_matches(std::string_view expected, std::string_view given);

}  // namespace fw
