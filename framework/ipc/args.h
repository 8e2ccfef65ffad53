// Reading a command's arguments by key from the call's JSON body. A body that is
// not an object has no keys; keys the command does not read are ignored; a null
// value is the same as a missing key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace fw {

struct ArgsOf {
  std::string_view command;
  const nlohmann::json& body;
};

base::Result<std::string> required_string(const ArgsOf& args, std::string_view key);
// The same, borrowed from the body (valid while it lives): big texts are read without a copy.
base::Result<std::string_view> required_string_view(const ArgsOf& args, std::string_view key);
base::Result<std::optional<std::string>> optional_string(const ArgsOf& args, std::string_view key);
// Any JSON number.
base::Result<std::optional<double>> optional_double(const ArgsOf& args, std::string_view key);
// A JSON number that is a whole, non-negative value within 64 bits.
base::Result<std::optional<std::uint64_t>> optional_u64(const ArgsOf& args, std::string_view key);
// Any JSON number, converted to single precision with its sign; absent gives `fallback`.
base::Result<float> optional_f32_or(const ArgsOf& args, std::string_view key, float fallback);
// Any JSON value, or null when missing.
const nlohmann::json& any_value(const ArgsOf& args, std::string_view key);

// The rejection text of a reader.
std::string invalid_args_text(const ArgsOf& args, std::string_view key, std::string_view why);

}  // namespace fw
