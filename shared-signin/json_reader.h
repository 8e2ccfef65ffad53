// Reading one JSON text whole: every value the JSON grammar allows is read (numbers of any
// size, strings with any escape), and nothing else is (a NUL, a byte-order mark, text after
// the value, ill-formed UTF-8).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/secret_string.h"
#include "shared-signin/secret_json.h"

namespace tamzo::signin {

// What the reader meets, in the order of the text; a call that answers false ends the reading.
class JsonEvents {
 public:
  virtual ~JsonEvents() = default;
  virtual bool null() = 0;
  virtual bool boolean(bool value) = 0;
  virtual bool number_integer(std::int64_t value) = 0;    // a negative integer of 64 bits
  virtual bool number_unsigned(std::uint64_t value) = 0;  // a non-negative integer of 64 bits
  // Any other number (a fraction, an exponent, an integer beyond 64 bits): the nearest
  // double, an infinity or zero beyond the double's range.
  virtual bool number_float(double value) = 0;
  // Strings and names arrive with their escapes decoded; an escaped lone surrogate is U+FFFD.
  virtual bool string(base::WipedString& value) = 0;
  virtual bool start_object() = 0;
  virtual bool key(base::WipedString& name) = 0;
  virtual bool end_object() = 0;
  virtual bool start_array() = 0;
  virtual bool end_array() = 0;
};

// True when `text` is one JSON value, with only JSON white space around it, and every call of
// `events` answered true. Nesting is not limited; nothing recurses.
bool read_json(std::string_view text, JsonEvents& events);

// The value of `text`; nullopt when it is not JSON.
std::optional<SecretJson> parse_json(std::string_view text);

}  // namespace tamzo::signin
