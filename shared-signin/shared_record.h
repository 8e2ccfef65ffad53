// The shared sign-in record: whose the device-wide sign-in is and its refresh token, kept in
// the credential vault as compact JSON that all of the maker's apps read and write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/secret_string.h"

namespace tamzo::signin {

inline constexpr std::size_t kMaxUserIdBytes = 64;
inline constexpr std::size_t kMinRefreshTokenBytes = 16;
inline constexpr std::size_t kMaxRefreshTokenBytes = 4096;

struct SharedRecord {
  std::uint8_t v = 1;
  std::string user_id;
  base::SecretString refresh_token;
  std::int64_t updated_at = 0;
};

// 1 to 64 bytes, each an ASCII letter, digit, "_" or "-".
bool is_valid_user_id(std::string_view user_id);
// True when any byte is outside the token alphabet: ASCII letters, digits, + - . / = _ ~.
bool contains_non_token_byte(std::string_view text);
// 16 to 4096 bytes of the token alphabet.
bool is_valid_refresh_token(std::string_view refresh_token);

// A record of version 1 made now, when both values pass their checks.
std::optional<SharedRecord> shared_record_new(std::string_view user_id,
                                              std::string_view refresh_token);

// {"v":1,"user_id":"…","refresh_token":"…","updated_at":…} with no white space.
base::SecretString shared_record_to_json(const SharedRecord& record);

// Reads a stored record: one JSON object (members in any order, unknown names skipped, any
// of the four names twice refused) or an array of three or four elements in the order v,
// user_id, refresh_token, updated_at; JSON white space around it and nothing else. `v` an
// integer 0 to 255, the texts strings, `updated_at` a signed 64-bit integer (0 when absent).
// Then v must be 1 and both texts must pass their checks. Anything else gives no record.
std::optional<SharedRecord> shared_record_from_json(std::string_view text);

}  // namespace tamzo::signin
