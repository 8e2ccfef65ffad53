// The hand-off address and its two text functions.
#include <gtest/gtest.h>

#include <string>

#include "shared-signin/handoff_url.h"
#include "tamzo/build_settings.h"

namespace tamzo::signin {
namespace {

// Pins down the exact text of the hand-off address and of the two functions that prepare its
// parts. One turns bytes into percent escapes, leaving letters, digits and "-._~" as they are; the
// other cuts an address down to a path on the app's own host. The last test checks the joined
// address.
TEST(HandoffUrl, PercentEncodeComponent) {
  const struct {
    std::string text;
    std::string encoded;
  } cases[] = {
      {"a b", "a%20b"},
      {"/", "%2F"},
      {"\xC3\xA9", "%C3%A9"},
      {"-._~", "-._~"},
      {"AZaz09", "AZaz09"},
      {"", ""},
      {"?&=#%+", "%3F%26%3D%23%25%2B"},
      {std::string("\0\x7f\xff", 3), "%00%7F%FF"},
      {"\n\t", "%0A%09"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(percent_encode_component(c.text), c.encoded) << testing::PrintToString(c.text);
  }
}

TEST(HandoffUrl, NormalizeNextPath) {
  const struct {
    std::string address;
    std::string path;
  } cases[] = {
      {"https://localhost/app/x?a=1#f", "/app/x?a=1#f"},
      {"https://elsewhere.example/p", "/p"},
      {"?a=1", "/?a=1"},
      {"#top", "/#top"},
      {"localhost", "/"},
      {"", "/"},
      {"   ", "/"},
      {"//x/y", "/x/y"},
      {"////x", "/x"},
      {"/", "/"},
      {"//", "/"},
      {"/a?u=http://b/c", "/c"},
      {"  /trimmed \n", "/trimmed"},
      {"\xE3\x80\x80/wide-space\xC2\xA0", "/wide-space"},
      {"app/x", "/x"},
      {"https://host", "/"},
      {"https://host?q", "/?q"},
      {"https://host/a//b", "/a//b"},
      // A URL parser reads each of these starts as "//": another host.
      {"/\\evil.example", "/evil.example"},
      {"\\\\evil.example/p", "/p"},
      {"/\t/evil.example", "/evil.example"},
      {"/\n/evil.example", "/evil.example"},
      {"/\r\n/evil.example/x", "/evil.example/x"},
      {"https://h//\\\\/evil", "/evil"},
      {"/a\tb\nc\rd", "/abcd"},
      {"?\t/x", "/?/x"},
      {"/%2F/x", "/%2F/x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalize_next_path(c.address), c.path) << testing::PrintToString(c.address);
  }
}

TEST(HandoffUrl, SessionHandoffUrl) {
  const std::string base = "https://" + std::string(tamzo::settings::kAppHost);
  const struct {
    std::string ticket;
    std::string next;
    std::string address;
  } cases[] = {
      {"T1c2k3t4abcdefgh", "/", base + "/api/sso/session?ticket=T1c2k3t4abcdefgh&next=%2F"},
      {"a b&c=d", "/app/x?a=1#f",
       base + "/api/sso/session?ticket=a%20b%26c%3Dd&next=%2Fapp%2Fx%3Fa%3D1%23f"},
      {"", "", base + "/api/sso/session?ticket=&next="},
  };
  const SigninHttpClient client = signin_http_client();
  for (const auto& c : cases) {
    // Both overloads must agree. The next path is encoded whole, so its "?", "=" and "#" stay
    // inside one parameter.
    EXPECT_EQ(session_handoff_url(client, c.ticket, c.next).view(), c.address);
    EXPECT_EQ(session_handoff_url(base, c.ticket, c.next).view(), c.address);
  }
}

}  // namespace
}  // namespace tamzo::signin
