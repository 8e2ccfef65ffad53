#include "framework/ipc/message.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include <simdjson.h>

#include "framework/ipc/json_mend.h"
#include "platform/json_depth.h"

namespace fw {
namespace {

namespace od = simdjson::ondemand;
using simdjson::error_code;

base::Error malformed(std::string_view why) {
  return base::Error{"malformed IPC message: " + std::string(why)};
}

static_assert(kIpcTextPadding >= simdjson::SIMDJSON_PADDING);

// A string is searched for backslashes a piece at a time, each piece just before it is
// copied, while it is still in the cache.
constexpr std::size_t kStringPiece = 64u << 10;

// A string without escapes is copied once, straight from the text; only an escaped one is
// unescaped by the parser (into its own buffer) and copied from there.
error_code read_string(od::value& value, nlohmann::json& out) {
  const std::string_view token = value.raw_json_token();  // the quoted text, blanks after it
  const std::size_t close = token.find_last_of('"');
  if (close != std::string_view::npos && close > 0) {
    const std::string_view body = token.substr(1, close - 1);
    std::string copy;
    copy.reserve(body.size());
    bool escaped = false;
    for (std::size_t at = 0; at < body.size() && !escaped; at += kStringPiece) {
      const std::string_view piece = body.substr(at, kStringPiece);
      escaped = std::memchr(piece.data(), '\\', piece.size()) != nullptr;
      if (!escaped) copy.append(piece);
    }
    if (!escaped) {
      SIMDJSON_TRY(value.get_raw_json_string().error());
      out = std::move(copy);
      return simdjson::SUCCESS;
    }
  }
  std::string_view text;
  SIMDJSON_TRY(value.get_string().get(text));
  out = std::string(text);
  return simdjson::SUCCESS;
}

error_code read_number(od::value& value, nlohmann::json& out) {
  od::number number;
  SIMDJSON_TRY(value.get_number().get(number));
  switch (number.get_number_type()) {
    case od::number_type::signed_integer: {
      // Non-negative integers are unsigned, as nlohmann's own parser gives them.
      const std::int64_t integer = number.get_int64();
      if (integer >= 0) {
        out = static_cast<std::uint64_t>(integer);
      } else {
        out = integer;
      }
      return simdjson::SUCCESS;
    }
    case od::number_type::unsigned_integer:
      out = number.get_uint64();
      return simdjson::SUCCESS;
    case od::number_type::floating_point_number: {
      // A number of more than 19 digits goes through the parser's slow path, which in this
      // version leaves 0 in the result (it writes into a copy of it). A 0 is read again from
      // the token, rounded to nearest as the parser rounds; a true 0 stays 0.
      double real = number.get_double();
      if (std::bit_cast<std::uint64_t>(real) == 0) {
        const std::string_view token = value.raw_json_token();
        std::from_chars(token.data(), token.data() + token.size(), real);
      }
      out = real;
      return simdjson::SUCCESS;
    }
  }
  return simdjson::NUMBER_ERROR;
}

// Reads `value`, found inside `depth` arrays and objects, into `out`. The reading stops where
// the nesting goes past the limit.
error_code read_value(od::value value, std::size_t depth, nlohmann::json& out) {
  od::json_type type;
  SIMDJSON_TRY(value.type().get(type));
  switch (type) {
    case od::json_type::array: {
      if (depth >= kMaxMessageDepth) return simdjson::DEPTH_ERROR;
      od::array items;
      SIMDJSON_TRY(value.get_array().get(items));
      out = nlohmann::json::array();
      for (auto item : items) {
        od::value element;
        SIMDJSON_TRY(item.get(element));
        SIMDJSON_TRY(read_value(element, depth + 1, out.emplace_back()));
      }
      return simdjson::SUCCESS;
    }
    case od::json_type::object: {
      if (depth >= kMaxMessageDepth) return simdjson::DEPTH_ERROR;
      od::object members;
      SIMDJSON_TRY(value.get_object().get(members));
      out = nlohmann::json::object();
      for (auto member : members) {
        od::field field;
        SIMDJSON_TRY(std::move(member).get(field));
        std::string_view name;
        SIMDJSON_TRY(field.unescaped_key().get(name));
        // A name given twice keeps its last value, as JSON.parse does.
        SIMDJSON_TRY(read_value(field.value(), depth + 1, out[std::string(name)]));
      }
      return simdjson::SUCCESS;
    }
    case od::json_type::string:
      return read_string(value, out);
    case od::json_type::number:
      return read_number(value, out);
    case od::json_type::boolean: {
      bool flag;
      SIMDJSON_TRY(value.get_bool().get(flag));
      out = flag;
      return simdjson::SUCCESS;
    }
    case od::json_type::null: {
      bool null;
      SIMDJSON_TRY(value.is_null().get(null));
      if (!null) return simdjson::N_ATOM_ERROR;
      out = nullptr;
      return simdjson::SUCCESS;
    }
  }
  return simdjson::TAPE_ERROR;
}

// What a JSON text holds: a message, or why it is not one.
struct Reading {
  IpcMessage message;
  std::string refusal;  // the first found; empty: a message
};

// The members of the top object. After a refusal the rest is still read: a text that is not
// JSON is refused as that, wherever it breaks.
error_code read_members(od::object& members, Reading& reading) {
  const auto refuse = [&reading](std::string why) {
    if (reading.refusal.empty()) reading.refusal = std::move(why);
  };
  bool key = false, command = false, args = false;
  nlohmann::json ignored;
  for (auto member : members) {
    od::field field;
    SIMDJSON_TRY(std::move(member).get(field));
    std::string_view name;
    SIMDJSON_TRY(field.unescaped_key().get(name));
    od::value& value = field.value();
    bool* seen = name == "key" ? &key : name == "cmd" ? &command : name == "args" ? &args : nullptr;
    if (!seen) {
      refuse("unexpected member `" + std::string(name) + "`");
    } else if (*seen) {
      refuse("member `" + std::string(name) + "` given twice");
    } else if (seen == &args) {
      *seen = true;
      SIMDJSON_TRY(read_value(value, 1, reading.message.args));
      continue;
    } else {
      *seen = true;
      od::json_type type;
      SIMDJSON_TRY(value.type().get(type));
      if (type == od::json_type::string) {
        std::string_view text;
        SIMDJSON_TRY(value.get_string().get(text));
        (seen == &key ? reading.message.key : reading.message.command).assign(text);
        continue;
      }
      // Not "`" + ...: GCC 12 at -O3 warns falsely (-Wrestrict) about inserting at the front.
      refuse(std::string("`").append(name).append("` is not a string"));
    }
    SIMDJSON_TRY(read_value(value, 1, ignored));
  }
  if (!key || !command || !args) refuse("missing members");
  return simdjson::SUCCESS;
}

}  // namespace

// The parser's buffers and a padded copy of the last text that needed one.
struct IpcMessageReader::Scratch {
  od::parser parser;
  std::unique_ptr<char[]> copy;
  std::size_t copy_size = 0;

  // `text` followed by the padding, after `open` and before `close`.
  std::string_view padded_copy(std::string_view text, std::string_view open = {},
                               std::string_view close = {}) {
    const std::size_t size = open.size() + text.size() + close.size();
    if (copy_size < size + simdjson::SIMDJSON_PADDING) {
      copy_size = size + simdjson::SIMDJSON_PADDING;
      copy.reset(new char[copy_size]);
    }
    char* end = std::copy(open.begin(), open.end(), copy.get());
    end = std::copy(text.begin(), text.end(), end);
    end = std::copy(close.begin(), close.end(), end);
    std::memset(end, 0, simdjson::SIMDJSON_PADDING);
    return {copy.get(), size};
  }

  error_code iterate(std::string_view text, od::document& document) {
    return parser.iterate(text.data(), text.size(), text.size() + simdjson::SIMDJSON_PADDING)
        .get(document);
  }

  void trim(std::size_t last_size) {
    if (ipc_buffer_outgrown(copy_size, last_size)) {
      copy.reset();
      copy_size = 0;
    }
    if (ipc_buffer_outgrown(parser.capacity(), last_size)) parser = od::parser();
  }
};

namespace {

using Scratch = IpcMessageReader::Scratch;

// Reads a text that is a message where it lies (or a padded copy when it comes without
// padding). Any other text is read inside brackets, as the one element of an array: the
// parser reads a lone value at the top differently from one inside an array.
error_code read_text(Scratch& scratch, IpcText given, Reading& reading) {
  od::document document;
  const std::size_t first = given.text.find_first_not_of(" \t\n\r");
  if (first != std::string_view::npos && given.text[first] == '{') {
    const std::string_view text = given.padded ? given.text : scratch.padded_copy(given.text);
    SIMDJSON_TRY(scratch.iterate(text, document));
    od::object members;
    SIMDJSON_TRY(document.get_object().get(members));
    SIMDJSON_TRY(read_members(members, reading));
  } else {
    SIMDJSON_TRY(scratch.iterate(scratch.padded_copy(given.text, "[", "]"), document));
    od::array items;
    SIMDJSON_TRY(document.get_array().get(items));
    std::size_t count = 0;
    nlohmann::json ignored;
    for (auto item : items) {
      od::value element;
      SIMDJSON_TRY(item.get(element));
      SIMDJSON_TRY(read_value(element, 0, ignored));
      ++count;
    }
    if (count != 1) return simdjson::TAPE_ERROR;
    reading.refusal = "not an object";
  }
  if (document.current_location().error() != simdjson::OUT_OF_BOUNDS) {
    return simdjson::TRAILING_CONTENT;
  }
  return simdjson::SUCCESS;
}

base::Result<IpcMessage> read_message(Scratch& scratch, IpcText given) {
  const std::string_view text = given.text;
  Reading reading;
  error_code error = read_text(scratch, given, reading);
  if (error == simdjson::NUMBER_ERROR || error == simdjson::STRING_ERROR) {
    if (std::optional<std::string> mended = mend_wide_json(text)) {
      reading = Reading();
      error = read_text(scratch, IpcText{*mended}, reading);
    }
  }
  // A failed reading (stopped at the depth limit or broken) is told apart by the scan: a text
  // nested past the limit is refused as deep wherever it breaks, any other as not JSON.
  if (error) {
    return malformed(platform::json_nests_deeper_than(text, kMaxMessageDepth) ? "nested too deeply"
                                                                              : "not JSON");
  }
  if (!reading.refusal.empty()) return malformed(reading.refusal);
  return std::move(reading.message);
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
