// Table-driven tests of url::parse_host: domains, IPv4, IPv6 and opaque hosts.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "url/url.h"

namespace {

struct HostCase {
  std::string_view input;
  bool opaque;
  std::optional<std::string_view> host;  // nullopt: failure
};

constexpr std::nullopt_t kFails = std::nullopt;

constexpr HostCase kHostCases[] = {
    // Domains.
    {"app.tamzo.example", false, "app.tamzo.example"},
    {"APP.Tamzo.EXAMPLE", false, "app.tamzo.example"},
    {"app.tamzo.example.", false, "app.tamzo.example."},
    {"app%2Etamzo%2eexample", false, "app.tamzo.example"},
    {"%41%42", false, "ab"},
    {"B\xc3\x9c"
     "CHER.example",
     false, "xn--bcher-kva.example"},
    {"xn--bcher-kva.example", false, "xn--bcher-kva.example"},
    {"XN--BCHER-KVA.EXAMPLE", false, "xn--bcher-kva.example"},
    {"fa\xc3\x9f.de", false, "xn--fa-hia.de"},  // non-transitional: sharp s stays
    {"a\xc2\xad"
     "b",
     false, "ab"},                // soft hyphen maps to nothing
    {"\xc2\xad", false, kFails},  // ... and nothing is left
    {"a\xe3\x80\x82"
     "b",
     false, "a.b"},                        // ideographic full stop
    {"\xef\xbc\xa1.com", false, "a.com"},  // fullwidth A
    {"-a-.b--c", false, "-a-.b--c"},       // hyphens are not checked
    {"a..b", false, "a..b"},               // empty labels are allowed
    {"x.", false, "x."},
    {".", false, "."},
    {std::string_view("a\0b", 3), false, kFails},
    {"a b", false, kFails},
    {"a%b", false, kFails},
    {"a%25b", false, kFails},
    {"a%20b", false, kFails},
    {"a^b", false, kFails},
    {"a|b", false, kFails},
    {"a\x7f"
     "b",
     false, kFails},
    {"%ff", false, kFails},           // decodes to invalid UTF-8
    {"%ed%a0%80", false, kFails},     // a surrogate
    {"\xef\xbf\xbd", false, kFails},  // U+FFFD is disallowed
    {"a\xe2\x80\x8d"
     "b",
     false, kFails},  // ZWJ outside a joining context
    {"\xe0\xa4\x95\xe0\xa5\x8d\xe2\x80\x8d\xe0\xa4\xb7", false,
     "xn--11b2ezcw70k"},  // ZWJ after virama
    {"\xcc\x81"
     "a",
     false, kFails},           // leading combining mark
    {"xn--a", false, kFails},  // bad Punycode
    {"xn--", false, kFails},
    {"xn--ls8h", false, "xn--ls8h"},
    {"xn--xn---3ra", false, kFails},  // decodes to a label that begins with "xn--"
    // Errors that only hyphen and DNS length checks raise are not failures.
    {"-\xc3\xbc.com", false, "xn----eha.com"},
    {"ab--\xc3\xbc.com", false, "xn--ab---3ra.com"},
    {"\xc3\xbc..com", false, "xn--tda..com"},
    {"\xc3\xbc"
     "\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc\xc3"
     "\xbc\xc3\xbc\xc3\xbc\xc3\xbc"
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
     false,
     "xn--aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa-"
     "wnhaaaaaaaaaaaaaaa"},
    {"", false, kFails},
    // IPv4.
    {"1.2.3.4", false, "1.2.3.4"},
    {"0x7f.1", false, "127.0.0.1"},
    {"0177.0.0.1", false, "127.0.0.1"},
    {"127.1", false, "127.0.0.1"},
    {"1.2.3.4.", false, "1.2.3.4"},
    {"4294967295", false, "255.255.255.255"},
    {"4294967296", false, kFails},
    {"0x100000000", false, kFails},
    {"999999999999999999999999", false, kFails},
    {"1.16777215", false, "1.255.255.255"},
    {"1.16777216", false, kFails},
    {"1.2.65535", false, "1.2.255.255"},
    {"256.0.0.1", false, kFails},
    {"1.2.3.4..", false, "1.2.3.4.."},  // the last label is empty: a domain
    {"1.2.3.4..", false, "1.2.3.4.."},  // the last label is empty: a domain
    {"0x", false, "0.0.0.0"},
    {"0X.0x.0", false, "0.0.0.0"},
    {"09", false, kFails},
    {"1.0x", false, "1.0.0.0"},
    {"foo.0x", false, kFails},
    {"foo.09", false, kFails},
    {"foo.0xg", false, "foo.0xg"},  // does not end in a number
    {"1.a", false, "1.a"},
    {"%31.2.3.4", false, "1.2.3.4"},
    {"\xef\xbc\x91\xef\xbc\x8e\xef\xbc\x92\xef\xbc\x8e\xef\xbc\x93\xef\xbc\x8e\xef\xbc\x94", false,
     "1.2.3.4"},  // fullwidth digits and stops
    // IPv6.
    {"[::1]", false, "[::1]"},
    {"[::]", false, "[::]"},
    {"[0:0:0:0:0:0:0:0]", false, "[::]"},
    {"[1:0:0:2:0:0:0:3]", false, "[1:0:0:2::3]"},
    {"[1:0:0:1:0:0:1:1]", false, "[1::1:0:0:1:1]"},
    {"[1:2:3:4:5:6:7:0]", false, "[1:2:3:4:5:6:7:0]"},
    {"[1:2:3:4:5:6:0:0]", false, "[1:2:3:4:5:6::]"},
    {"[FEDC:BA98:0:0:0:0:0:1]", false, "[fedc:ba98::1]"},
    {"[0001:0002::]", false, "[1:2::]"},
    {"[::ffff:1.2.3.4]", false, "[::ffff:102:304]"},
    {"[1:2:3:4:5:6:1.2.3.4]", false, "[1:2:3:4:5:6:102:304]"},
    {"[1:2:3:4:5:6:7:1.2.3.4]", false, kFails},
    {"[::1.2.3]", false, kFails},
    {"[::01.2.3.4]", false, kFails},
    {"[::1.2.3.256]", false, kFails},
    {"[1:2:3:4:5:6:7:8:9]", false, kFails},
    {"[1::2::3]", false, kFails},
    {"[:1]", false, kFails},
    {"[1:]", false, kFails},
    {"[12345::]", false, kFails},
    {"[::%31]", false, kFails},
    {"[]", false, kFails},
    {"[", false, kFails},
    {"[::1", false, kFails},
    {"[::1]", true, "[::1]"},
    // Opaque hosts.
    {"ex%41mple", true, "ex%41mple"},
    {"\xc3\xbc"
     "ber",
     true, "%C3%BCber"},
    {"A.B", true, "A.B"},
    {"0x7f.1", true, "0x7f.1"},
    {"", true, ""},
    {"a%zz", true, "a%zz"},
    {"a\"b`c{d}", true, "a\"b`c{d}"},
    {"a\x7f"
     "b",
     true, "a%7Fb"},
    {"a b", true, kFails},
    {"a^b", true, kFails},
    {"a|b", true, kFails},
    {"a<b", true, kFails},
    {"a@b", true, kFails},
    {"a:b", true, kFails},
    {"\xff", true, kFails},  // invalid UTF-8
};

TEST(UrlParseHost, Table) {
  for (const HostCase& c : kHostCases) {
    SCOPED_TRACE(std::string(c.input) + (c.opaque ? " (opaque)" : ""));
    const std::optional<std::string> host = url::parse_host(c.input, c.opaque);
    EXPECT_EQ(host.has_value(), c.host.has_value()) << host.value_or("<failure>");
    if (host.has_value() != c.host.has_value()) continue;
    if (host) {
      EXPECT_EQ(*host, *c.host);
    }
  }
}

}  // namespace
