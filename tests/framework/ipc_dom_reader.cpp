/*
 * Parses the whole text into a simdjson tree, then copies the three members out into an
 * IpcMessage. The checks run in a fixed order, size, syntax and depth, then the members, and the
 * first that fails decides the error text, which the tests compare too. Elements point into the
 * parser's memory, so the parser has to live until the last copy is made.
 */
#include "tests/framework/ipc_dom_reader.h"

#include <algorithm>
#include <optional>
#include <string>

#include <simdjson.h>

#include "framework/ipc/json_mend.h"
#include "platform/json_depth.h"

namespace fw {
namespace {

base::Error malformed(std::string_view why) {
  return base::Error{"malformed IPC message: " + std::string(why)};
}

// Each value_unsafe() is sound because the switch has just established the type. The recursion
// goes no deeper than the parser let the text nest.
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
      for (simdjson::dom::key_value_pair member : members) {
        // A repeated name overwrites the earlier value: {"a":1,"a":[2]} becomes {"a":[2]}.
        object[std::string(member.key)] = to_json(member.value);
      }
      return object;
    }
    case Type::STRING:
      return std::string(element.get_string().value_unsafe());
    case Type::INT64: {
      std::int64_t value = element.get_int64().value_unsafe();
      // simdjson gives INT64 for whatever fits, while nlohmann's own parser keeps non-negative
      // integers unsigned. So 1 is stored unsigned and -1 signed.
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

// A non-empty container counts one level more than an empty one in the parser: texts of
// exactly the limit's depth that it refuses are scanned and read again with one level more.
simdjson::error_code parse_within_depth(simdjson::dom::parser& parser,
                                        const simdjson::padded_string& text,
                                        simdjson::dom::element& root) {
  simdjson::error_code error = simdjson::SUCCESS;
  for (std::size_t depth : {kMaxMessageDepth, kMaxMessageDepth + 1}) {
    error = parser.allocate(std::max(text.size(), parser.capacity()), depth);
    if (error) return error;
    error = parser.parse(text).get(root);
    // Goes round again only for a depth error on a text that the scan finds within the limit;
    // success and other errors return at once.
    if (error != simdjson::DEPTH_ERROR ||
        platform::json_nests_deeper_than(text, kMaxMessageDepth)) {
      return error;
    }
  }
  return error;
}

}  // namespace

base::Result<IpcMessage> read_ipc_message_with_dom(std::string_view text) {
  if (text.size() > kMaxMessageBytes) return malformed("too large");
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  simdjson::padded_string padded(text);
  simdjson::error_code error = parse_within_depth(parser, padded, root);
  // Only these two errors lead to a second try with a mended text. If mending gives nothing, the
  // first error stands.
  if (error == simdjson::NUMBER_ERROR || error == simdjson::STRING_ERROR) {
    if (std::optional<std::string> mended = mend_wide_json(text)) {
      padded = simdjson::padded_string(*mended);
      error = parse_within_depth(parser, padded, root);
    }
  }
  // The scan lets depth outrank other faults: a text that is both too deep and badly formed is
  // reported as nested too deeply.
  if (error == simdjson::DEPTH_ERROR ||
      (error && platform::json_nests_deeper_than(text, kMaxMessageDepth))) {
    return malformed("nested too deeply");
  }
  if (error) return malformed("not JSON");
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
      return malformed(std::string("`").append(name).append("` is not a string"));
    }
    (name == "key" ? message.key : message.command).assign(value.data(), value.size());
  }
  // Tested after the loop, so an unexpected, repeated or wrongly typed member is reported ahead of
  // a missing one.
  if (!key || !command || !args) return malformed("missing members");
  return message;
}

}  // namespace fw
