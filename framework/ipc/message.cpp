#include "framework/ipc/message.h"

namespace fw {
namespace {

// Nesting depth of a JSON text, counting brackets outside strings.
bool nesting_within(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

platform::Error malformed(std::string_view why) {
  return platform::Error{"malformed IPC message: " + std::string(why)};
}

}  // namespace

platform::Result<IpcMessage> parse_ipc_message(std::string_view text) {
  if (text.size() > kMaxMessageBytes) return malformed("too large");
  if (!nesting_within(text, kMaxMessageDepth)) return malformed("nested too deeply");
  nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
  if (root.is_discarded()) return malformed("not JSON");
  if (!root.is_object()) return malformed("not an object");
  IpcMessage message;
  std::size_t seen = 0;
  for (auto& [name, value] : root.items()) {
    if (name == "key" && value.is_string()) {
      message.key = value.get<std::string>();
    } else if (name == "cmd" && value.is_string()) {
      message.command = value.get<std::string>();
    } else if (name == "args") {
      message.args = std::move(value);
    } else {
      return malformed("unexpected member `" + name + "`");
    }
    ++seen;
  }
  if (seen != 3) return malformed("missing members");
  return message;
}

bool invoke_key_matches(std::string_view expected, std::string_view given) {
  if (expected.size() != given.size() || expected.empty()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    diff |= static_cast<unsigned char>(expected[i] ^ given[i]);
  }
  return diff == 0;
}

}  // namespace fw
