#include "shared-signin/shared_record.h"

#include <string>

#include "shared-signin/json_text.h"
#include "shared-signin/unix_time.h"

namespace tamzo::signin {
namespace {

bool is_ascii_alphanumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool is_token_byte(char c) {
  switch (c) {
    case '+':
    case '-':
    case '.':
    case '/':
    case '=':
    case '_':
    case '~':
      return true;
    default:
      return is_ascii_alphanumeric(c);
  }
}

}  // namespace

bool is_valid_user_id(std::string_view user_id) {
  if (user_id.empty() || user_id.size() > kMaxUserIdBytes) return false;
  for (const char c : user_id) {
    if (!is_ascii_alphanumeric(c) && c != '_' && c != '-') return false;
  }
  return true;
}

bool contains_non_token_byte(std::string_view text) {
  for (const char c : text) {
    if (!is_token_byte(c)) return true;
  }
  return false;
}

bool is_valid_refresh_token(std::string_view refresh_token) {
  return refresh_token.size() >= kMinRefreshTokenBytes &&
         refresh_token.size() <= kMaxRefreshTokenBytes && !contains_non_token_byte(refresh_token);
}

std::optional<SharedRecord> shared_record_new(std::string_view user_id,
                                              std::string_view refresh_token) {
  if (!is_valid_user_id(user_id) || !is_valid_refresh_token(refresh_token)) return std::nullopt;
  SharedRecord record;
  record.v = 1;
  record.user_id = std::string(user_id);
  record.refresh_token.assign(refresh_token);
  record.updated_at = now_unix_ms();
  return record;
}

base::SecretString shared_record_to_json(const SharedRecord& record) {
  base::SecretString json;
  json.reserve(64 + record.user_id.size() + record.refresh_token.size());
  json.append("{\"v\":");
  json.append(std::to_string(record.v));
  json.append(",\"user_id\":");
  append_json_string(json, record.user_id);
  json.append(",\"refresh_token\":");
  append_json_string(json, record.refresh_token.view());
  json.append(",\"updated_at\":");
  json.append(std::to_string(record.updated_at));
  json.push_back('}');
  return json;
}

}  // namespace tamzo::signin
