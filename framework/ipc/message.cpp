#include "framework/ipc/message.h"

#include <simdjson.h>

#include "platform/json_depth.h"

namespace fw {
namespace {

base::Error malformed(std::string_view why) {
  return base::Error{"malformed IPC message: " + std::string(why)};
}

// simdjson reads a big message an order of magnitude faster than nlohmann's parser; the
// commands take nlohmann values, so the document is converted once. Depth is bounded by
// the caller.
nlohmann::json to_json(simdjson::dom::element element) {
  using Type = simdjson::dom::element_type;
  switch (element.type()) {
    case Type::ARRAY: {
      nlohmann::json array = nlohmann::json::array();
      simdjson::dom::array items = element.get_array().value_unsafe();
      for (simdjson::dom::element item : items) array.push_back(to_json(item));
      return array;
    }
    case Type::OBJECT: {
      nlohmann::json object = nlohmann::json::object();
      simdjson::dom::object members = element.get_object().value_unsafe();
      // A name given twice keeps its last value, as JSON.parse does.
      for (simdjson::dom::key_value_pair member : members) {
        object[std::string(member.key)] = to_json(member.value);
      }
      return object;
    }
    case Type::STRING:
      return std::string(element.get_string().value_unsafe());
    case Type::INT64: {
      // Non-negative integers are unsigned, as nlohmann's own parser gives them.
      std::int64_t value = element.get_int64().value_unsafe();
      if (value >= 0) return static_cast<std::uint64_t>(value);
      return value;
    }
    case Type::UINT64:
      return element.get_uint64().value_unsafe();
    case Type::DOUBLE:
      return element.get_double().value_unsafe();
    case Type::BOOL:
      return element.get_bool().value_unsafe();
    case Type::NULL_VALUE:
      return nullptr;
  }
  return nullptr;
}

}  // namespace

base::Result<IpcMessage> parse_ipc_message(std::string_view text) {
  if (text.size() > kMaxMessageBytes) return malformed("too large");
  if (platform::json_nests_deeper_than(text, kMaxMessageDepth))
    return malformed("nested too deeply");
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (parser.parse(simdjson::padded_string(text)).get(root) != simdjson::SUCCESS) {
    return malformed("not JSON");
  }
  simdjson::dom::object members;
  if (root.get_object().get(members) != simdjson::SUCCESS) return malformed("not an object");
  IpcMessage message;
  bool key = false, command = false, args = false;
  for (simdjson::dom::key_value_pair member : members) {
    std::string_view name = member.key;
    bool* seen = name == "key" ? &key : name == "cmd" ? &command : name == "args" ? &args : nullptr;
    if (!seen) return malformed("unexpected member `" + std::string(name) + "`");
    if (*seen) return malformed("member `" + std::string(name) + "` given twice");
    *seen = true;
    if (name == "args") {
      message.args = to_json(member.value);
      continue;
    }
    std::string_view value;
    if (member.value.get_string().get(value) != simdjson::SUCCESS) {
      return malformed("`" + std::string(name) + "` is not a string");
    }
    (name == "key" ? message.key : message.command) = std::string(value);
  }
  if (!key || !command || !args) return malformed("missing members");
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
