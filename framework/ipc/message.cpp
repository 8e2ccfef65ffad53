#include "framework/ipc/message.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include <simdjson.h>

#include "framework/ipc/json_mend.h"
#include "platform/json_depth.h"

namespace fw {
namespace {

base::Error malformed(std::string_view why) {
  return base::Error{"malformed IPC message: " + std::string(why)};
}

// simdjson reads a big message an order of magnitude faster than nlohmann's parser; the
// commands take nlohmann values, so the document is converted once. Depth is bounded by
// the parser.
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

static_assert(kIpcTextPadding >= simdjson::SIMDJSON_PADDING);

}  // namespace

// The parser's buffers and a padded copy of the last unpadded text.
struct IpcMessageReader::Scratch {
  simdjson::dom::parser parser;
  std::unique_ptr<char[]> padded;
  std::size_t padded_size = 0;

  // `text` itself when padded, else a copy of it followed by the padding.
  std::string_view pad(IpcText given) {
    if (given.padded) return given.text;
    const std::string_view text = given.text;
    if (padded_size < text.size() + simdjson::SIMDJSON_PADDING) {
      padded_size = text.size() + simdjson::SIMDJSON_PADDING;
      padded.reset(new char[padded_size]);
    }
    if (!text.empty()) std::memcpy(padded.get(), text.data(), text.size());
    std::memset(padded.get() + text.size(), 0, simdjson::SIMDJSON_PADDING);
    return {padded.get(), text.size()};
  }

  void trim(std::size_t last_size) {
    auto oversized = [last_size](std::size_t size) {
      return size > kIpcKeptBytes && last_size < size / 4;
    };
    if (oversized(padded_size)) {
      padded.reset();
      padded_size = 0;
    }
    if (oversized(parser.capacity())) parser = simdjson::dom::parser();
  }
};

namespace {

using Scratch = IpcMessageReader::Scratch;

// The parser counts depth as it reads and stops at its limit, but a non-empty array or
// object counts one level more than an empty one: it refuses some texts of exactly the
// limit's depth. Those, and only those, are scanned and read again with one level more.
simdjson::error_code parse_within_depth(Scratch& scratch, IpcText given,
                                        simdjson::dom::element& root) {
  const std::string_view text = scratch.pad(given);
  simdjson::dom::parser& parser = scratch.parser;
  simdjson::error_code error = simdjson::SUCCESS;
  for (std::size_t depth : {kMaxMessageDepth, kMaxMessageDepth + 1}) {
    if (parser.max_depth() != depth || parser.capacity() < text.size()) {
      error = parser.allocate(std::max(text.size(), parser.capacity()), depth);
      if (error) return error;
    }
    error = parser.parse(text.data(), text.size(), false).get(root);
    if (error != simdjson::DEPTH_ERROR ||
        platform::json_nests_deeper_than(text, kMaxMessageDepth)) {
      return error;
    }
  }
  return error;
}

base::Result<IpcMessage> read_message(Scratch& scratch, IpcText given) {
  const std::string_view text = given.text;
  simdjson::dom::element root;
  simdjson::error_code error = parse_within_depth(scratch, given, root);
  if (error == simdjson::NUMBER_ERROR || error == simdjson::STRING_ERROR) {
    if (std::optional<std::string> mended = mend_wide_json(text)) {
      error = parse_within_depth(scratch, IpcText{*mended}, root);
    }
  }
  // A text that is both deep and broken is refused as deep, wherever it breaks.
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
      // Not "`" + ...: GCC 12 at -O3 warns falsely (-Wrestrict) about inserting at the front.
      return malformed(std::string("`").append(name).append("` is not a string"));
    }
    (name == "key" ? message.key : message.command).assign(value.data(), value.size());
  }
  if (!key || !command || !args) return malformed("missing members");
  return message;
}

}  // namespace

IpcMessageReader::IpcMessageReader() : scratch_(std::make_unique<Scratch>()) {}
IpcMessageReader::~IpcMessageReader() = default;

base::Result<IpcMessage> IpcMessageReader::read(IpcText text) {
  if (text.text.size() > kMaxMessageBytes) return malformed("too large");
  base::Result<IpcMessage> message = read_message(*scratch_, text);
  scratch_->trim(text.text.size());
  return message;
}

base::Result<IpcMessage> parse_ipc_message(std::string_view text) {
  return IpcMessageReader().read(IpcText{text});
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
