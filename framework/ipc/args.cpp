/*
 * Turns one member of a command's JSON body into a typed C++ value or into an error text for the
 * page. Each reader takes its value from `lookup`, which gives a shared null when the body is not
 * an object or lacks the key. The reader settles null first, as an error, an empty optional or the
 * fallback, and then checks the type. Errors get their wording from `invalid_args_text`, so they
 * name both key and command.
 */
#include "framework/ipc/args.h"

#include <cmath>
#include <limits>

namespace fw {
namespace {

// `lookup` returns a reference, so a missing key needs a null that outlives the call.
const nlohmann::json kNull;

const nlohmann::json& lookup(const ArgsOf& args, std::string_view key) {
  if (!args.body.is_object()) return kNull;
  auto it = args.body.find(key);
  // Both arms are const lvalues, so the result refers to the stored value or to `kNull` and copies
  // nothing.
  return it == args.body.end() ? kNull : *it;
}

std::string type_name(const nlohmann::json& value) {
  if (value.is_number_float()) return "a floating-point number";
  // This test must come before the next one, since `is_number_integer` is true for unsigned values
  // too: 5 is "an unsigned integer", -5 "an integer".
  if (value.is_number_unsigned()) return "an unsigned integer";
  if (value.is_number_integer()) return "an integer";
  switch (value.type()) {
    case nlohmann::json::value_t::string:
      return "a string";
    case nlohmann::json::value_t::boolean:
      return "a boolean";
    case nlohmann::json::value_t::array:
      return "an array";
    case nlohmann::json::value_t::object:
      return "an object";
    default:
      return "null";
  }
}

base::Error wrong_type(const ArgsOf& args, std::string_view key, const nlohmann::json& value,
                       std::string_view expected) {
  return base::Error{invalid_args_text(
      args, key, "invalid type: " + type_name(value) + ", expected " + std::string(expected))};
}

}  // namespace

std::string invalid_args_text(const ArgsOf& args, std::string_view key, std::string_view why) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(args.command) +
         "`: " + std::string(why);
}

const nlohmann::json& any_value(const ArgsOf& args, std::string_view key) {
  return lookup(args, key);
}

base::Result<std::string_view> required_string_view(const ArgsOf& args, std::string_view key) {
  const nlohmann::json& value = lookup(args, key);
  if (value.is_null()) {
    return base::Error{invalid_args_text(
        args, key,
        "command " + std::string(args.command) + " missing required key " + std::string(key))};
  }
  if (!value.is_string()) return wrong_type(args, key, value, "a string");
  // `get_ref` refers to the string inside the body. A view of the copy that `get<std::string>`
  // returns would dangle.
  return std::string_view(value.get_ref<const std::string&>());
}

base::Result<std::string> required_string(const ArgsOf& args, std::string_view key) {
  auto value = required_string_view(args, key);
  if (!value) return value.failure();
  return std::string(*value);
}

base::Result<std::optional<std::string>> optional_string(const ArgsOf& args, std::string_view key) {
  const nlohmann::json& value = lookup(args, key);
  if (value.is_null()) return std::optional<std::string>();
  if (!value.is_string()) return wrong_type(args, key, value, "a string");
  return std::optional<std::string>(value.get<std::string>());
}

base::Result<std::optional<double>> optional_double(const ArgsOf& args, std::string_view key) {
  const nlohmann::json& value = lookup(args, key);
  if (value.is_null()) return std::optional<double>();
  if (!value.is_number()) return wrong_type(args, key, value, "a number");
  return std::optional<double>(value.get<double>());
}

base::Result<std::optional<std::uint64_t>> optional_u64(const ArgsOf& args, std::string_view key) {
  const nlohmann::json& value = lookup(args, key);
  if (value.is_null()) return std::optional<std::uint64_t>();
  if (value.is_number_unsigned()) return std::optional<std::uint64_t>(value.get<std::uint64_t>());
  // The message reader stores non-negative integers as unsigned, so a signed one from it is below
  // zero, such as -3.
  if (value.is_number_integer()) {
    return wrong_type(args, key, value, "a non-negative integer");
  }
  if (value.is_number_float()) {
    // JSON texts such as 5.0 or 1e3 are whole numbers written as floats.
    double d = value.get<double>();
    // The bound is 2^64 and is itself excluded, because casting a double outside the target's
    // range is undefined. So 1e3 gives 1000, while 5.5, -1.0 and 18446744073709551616.0 are
    // refused.
    if (std::isfinite(d) && d >= 0 && d < 18446744073709551616.0 && std::floor(d) == d) {
      return std::optional<std::uint64_t>(static_cast<std::uint64_t>(d));
    }
    return wrong_type(args, key, value, "a non-negative integer");
  }
  return wrong_type(args, key, value, "a non-negative integer");
}

base::Result<float> optional_f32_or(const ArgsOf& args, std::string_view key, float fallback) {
  const nlohmann::json& value = lookup(args, key);
  if (value.is_null()) return fallback;
  if (!value.is_number()) return wrong_type(args, key, value, "a number");
  double d = value.get<double>();
  // Beyond single precision a number becomes an infinity of its sign.
  if (d > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  // With the test above, this keeps the cast below within range: -1e39 returns here as minus
  // infinity, and 0.1 goes on to be rounded to a float.
  if (d < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(d);
}

}  // namespace fw
