// The message a page posts for one command call.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "framework/ipc/ipc_text.h"

namespace fw {

inline constexpr std::size_t kMaxMessageBytes = 64u << 20;
inline constexpr std::size_t kMaxMessageDepth = 128;

struct IpcMessage {
  std::string key;
  std::string command;
  nlohmann::json args;  // any JSON value; an object normally
};

// Reads the messages of one loop thread. It keeps the parser's buffers (and a padded copy
// of a text that comes without padding) from one message to the next, so that a stream of
// big messages does not map and fault in fresh memory for each (kept as kIpcKeptBytes says).
class IpcMessageReader {
 public:
  IpcMessageReader();
  ~IpcMessageReader();
  IpcMessageReader(const IpcMessageReader&) = delete;
  IpcMessageReader& operator=(const IpcMessageReader&) = delete;

  // Parses {"key": string, "cmd": string, "args": any}. Anything else (not JSON, too big,
  // nested too deeply, other members, wrong types) is an error.
  base::Result<IpcMessage> read(IpcText text);

  struct Scratch;  // the buffers, known to message.cpp only

 private:
  std::unique_ptr<Scratch> scratch_;
};

// One message read as IpcMessageReader::read does, with buffers of its own.
base::Result<IpcMessage> parse_ipc_message(std::string_view text);

// Compares in time that does not depend on where the texts differ.
bool invoke_key_matches(std::string_view expected, std::string_view given);

}  // namespace fw
