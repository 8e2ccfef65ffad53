/*
 * Makes four JSON POSTs and turns three of the replies into tokens, a ticket or a session. Those
 * three share post_for_json, which sends the body and has the status and JSON judged; the caller
 * then picks out the string members it needs and copies them into secret strings.
 * logout_everywhere sends by itself and discards the outcome. No state is kept between calls, so
 * each one needs its token or ticket handed in.
 */
#include "shared-signin/signin_exchanges.h"

#include "shared-signin/json_text.h"

namespace tamzo::signin {
namespace {

// The member `name` of `value` when `value` is an object and the member a string.
const base::WipedString* string_member(const SecretJson& value, const char* name) {
  // Null stands for a value that is not an object, a missing member and a member of another type
  // alike, so callers test one pointer. A pointer that is returned reaches into `value` and is
  // good only while that lives.
  if (!value.is_object()) return nullptr;
  const auto member = value.find(name);
  if (member == value.end() || !member->is_string()) return nullptr;
  return member->get_ptr<const base::WipedString*>();
}

std::string_view view_of(const base::WipedString& text) { return {text.data(), text.size()}; }

base::Result<SecretJson, SigninNetError> post_for_json(const SigninHttpClient& client,
                                                       std::string_view path,
                                                       const base::SecretString& body,
                                                       std::optional<std::string_view> bearer) {
  // The request holds views only, so `body` must live until the send returns. The temporaries
  // passed by the callers do, as they last to the end of the full call expression.
  SigninRequest request;
  request.path = path;
  request.json_body = body.view();
  request.bearer = bearer;
  request.reading = BodyReading::kRead;
  base::Result<HttpReply, SigninNetError> reply = send_signin_request(client, request);
  if (!reply.ok()) return reply.error();
  return read_json_reply(reply.value());
}

}  // namespace

base::SecretString refresh_body(std::string_view refresh_token) {
  // The literal ends at the colon, so append_json_string has to supply the quotes as well as the
  // token's text.
  base::SecretString body("{\"refreshToken\":");
  append_json_string(body, refresh_token);
  body.push_back('}');
  return body;
}

base::SecretString ticket_body() { return base::SecretString("{\"panel\":\"zuvi-desktop\"}"); }

base::SecretString client_session_body(std::string_view ticket) {
  base::SecretString body("{\"ticket\":");
  append_json_string(body, ticket);
  body.push_back('}');
  return body;
}

base::SecretString logout_body(std::string_view refresh_token) {
  base::SecretString body("{\"everywhere\":true,\"refreshToken\":");
  append_json_string(body, refresh_token);
  body.push_back('}');
  return body;
}

base::Result<RefreshedSession, SigninNetError> refresh_session(const SigninHttpClient& client,
                                                               std::string_view refresh_token) {
  // Kept in a named variable because the pointers taken from it below must stay valid until their
  // text is copied.
  const base::Result<SecretJson, SigninNetError> value =
      post_for_json(client, kRefreshPath, refresh_body(refresh_token), std::nullopt);
  if (!value.ok()) return value.error();
  const base::WipedString* token = string_member(value.value(), "token");
  const base::WipedString* next_refresh_token = string_member(value.value(), "refreshToken");
  if (token == nullptr || next_refresh_token == nullptr) return SigninNetError::kBadReply;
  return RefreshedSession{base::SecretString(view_of(*token)),
                          base::SecretString(view_of(*next_refresh_token))};
}

base::Result<base::SecretString, SigninNetError> request_sso_ticket(const SigninHttpClient& client,
                                                                    std::string_view access_token) {
  const base::Result<SecretJson, SigninNetError> value =
      post_for_json(client, kTicketPath, ticket_body(), access_token);
  if (!value.ok()) return value.error();
  const base::WipedString* ticket = string_member(value.value(), "ticket");
  // The length is counted in bytes: a ticket of 15 is refused, one of 16 is returned.
  if (ticket == nullptr || ticket->size() < kMinTicketBytes) return SigninNetError::kBadReply;
  return base::SecretString(view_of(*ticket));
}

base::Result<ClientSession, SigninNetError> redeem_client_session(const SigninHttpClient& client,
                                                                  std::string_view ticket) {
  const base::Result<SecretJson, SigninNetError> value =
      post_for_json(client, kClientSessionPath, client_session_body(ticket), std::nullopt);
  if (!value.ok()) return value.error();
  const SecretJson& reply = value.value();
  // Tested here because `user` is looked up directly, without the object test inside
  // string_member.
  if (!reply.is_object()) return SigninNetError::kBadReply;
  const auto user = reply.find("user");
  if (user == reply.end()) return SigninNetError::kBadReply;
  // A `user` that is not an object also gives null here, so {"user":"x"} ends as kBadReply.
  const base::WipedString* user_id = string_member(*user, "id");
  const base::WipedString* token = string_member(reply, "token");
  const base::WipedString* refresh_token = string_member(reply, "refreshToken");
  if (user_id == nullptr || user_id->empty() || token == nullptr || refresh_token == nullptr) {
    return SigninNetError::kBadReply;
  }
  return ClientSession{std::string(view_of(*user_id)), base::SecretString(view_of(*token)),
                       base::SecretString(view_of(*refresh_token))};
}

void logout_everywhere(const SigninHttpClient& client, std::string_view refresh_token) {
  // Named because the request keeps a view of it until the send is over.
  const base::SecretString body = logout_body(refresh_token);
  SigninRequest request;
  request.path = kLogoutPath;
  request.json_body = body.view();
  request.reading = BodyReading::kDrop;
  (void)send_signin_request(client, request);
}

}  // namespace tamzo::signin
