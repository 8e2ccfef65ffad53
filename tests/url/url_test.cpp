// Table-driven tests of url::parse, the Url accessors and origin().
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "tests/support/printable.h"
#include "url/url.h"

namespace {

// Names nullopt for the tables' optional columns: a row holding it expects the parse to fail.
constexpr std::nullopt_t kFails = std::nullopt;

// An empty base means that no base is passed, so a table row cannot ask for resolution against an
// empty string.
std::optional<url::Url> parse_with(std::string_view input, std::string_view base) {
  if (base.empty()) return url::parse(input);
  const std::optional<url::Url> b = url::parse(base);
  if (!b) {
    // Reported as a failure of its own: returning nullopt alone would let a row that expects
    // kFails pass because of a mistyped base.
    ADD_FAILURE() << "base does not parse: " << tamzo_test::printable(base);
    return std::nullopt;
  }
  return url::parse(input, &*b);
}

// The addresses the shell starts from, where scheme, host and port decide
// what the program does.
struct StartCase {
  std::string_view input;
  std::optional<std::string_view> scheme;  // nullopt: the parse fails
  // The columns from here on are not looked at when scheme is nullopt.
  std::string_view host;
  // Empty when the URL names no port or names its scheme's default, as with 443 for https.
  std::optional<std::uint16_t> port;
  std::string_view href;
};

// The accepted rows pin the normalisation. Scheme and host are lower-cased, "%2E" in a host is
// decoded to a dot, a non-ASCII label turns into its "xn--" form, tabs and line breaks vanish even
// inside the scheme, and backslashes act as slashes. Port 0443 is read as the number 443 and so
// dropped, while 8443 stays and 65536 exceeds the 16-bit range and fails. The trailing dot of a
// host is kept.
constexpr StartCase kStartCases[] = {
    {"https://app.tamzo.example/app/x?y#z",
     "https",
     "app.tamzo.example",
     {},
     "https://app.tamzo.example/app/x?y#z"},
    {"HTTPS://APP.TAMZO.EXAMPLE/x",
     "https",
     "app.tamzo.example",
     {},
     "https://app.tamzo.example/x"},
    {"https://app.tamzo.example:8443/", "https", "app.tamzo.example", 8443,
     "https://app.tamzo.example:8443/"},
    {"https://app.tamzo.example:443/",
     "https",
     "app.tamzo.example",
     {},
     "https://app.tamzo.example/"},
    {"https://app.tamzo.example./",
     "https",
     "app.tamzo.example.",
     {},
     "https://app.tamzo.example./"},
    {"https://app%2Etamzo.example/",
     "https",
     "app.tamzo.example",
     {},
     "https://app.tamzo.example/"},
    {"https://BÜCHER.example/",
     "https",
     "xn--bcher-kva.example",
     {},
     "https://xn--bcher-kva.example/"},
    {"  \x01\x1f\thttps://app.tamzo.example/ \x00",
     "https",
     "app.tamzo.example",
     {},
     "https://app.tamzo.example/"},
    {"ht\ttps://app.\ntamzo.exa\rmple/a\tpp",
     "https",
     "app.tamzo.example",
     {},
     "https://app.tamzo.example/app"},
    {"http://app.tamzo.example/", "http", "app.tamzo.example", {}, "http://app.tamzo.example/"},
    {"https://app.tamzo.example:0443/",
     "https",
     "app.tamzo.example",
     {},
     "https://app.tamzo.example/"},
    {"https://user:pw@app.tamzo.example/",
     "https",
     "app.tamzo.example",
     {},
     "https://user:pw@app.tamzo.example/"},
    {"https://app.tamzo.example\\app\\x",
     "https",
     "app.tamzo.example",
     {},
     "https://app.tamzo.example/app/x"},
    {"not a url", kFails, "", {}, ""},
    {"https://", kFails, "", {}, ""},
    {"https://:8443/", kFails, "", {}, ""},
    {"https://app.tamzo.example:65536/", kFails, "", {}, ""},
    {"https://app tamzo.example/", kFails, "", {}, ""},
    {"", kFails, "", {}, ""},
};

TEST(UrlParse, StartAddresses) {
  for (const StartCase& c : kStartCases) {
    SCOPED_TRACE(tamzo_test::printable(c.input));
    const std::optional<url::Url> u = url::parse(std::string(c.input));
    EXPECT_EQ(u.has_value(), c.scheme.has_value());
    // The two guards differ: this one leaves a row that has already failed, the next one a row
    // whose expected failure took place. Past both, u and c.scheme hold values and may be
    // dereferenced.
    if (u.has_value() != c.scheme.has_value()) continue;
    if (!u) continue;
    EXPECT_EQ(u->scheme(), *c.scheme);
    EXPECT_EQ(u->host(), c.host);
    EXPECT_EQ(u->port(), c.port);
    EXPECT_EQ(u->href(), c.href);
  }
}

// Input that is not well-formed UTF-8 is refused wherever it stands.
constexpr std::string_view kInvalidUtf8[] = {
    "https://app.tamzo.example/\xff",
    "https://app.tamzo.example/\xc3",              // truncated
    "https://app.tamzo.example/\xc0\xaf",          // overlong '/'
    "https://app.tamzo.example/\xe0\x80\xaf",      // overlong
    "https://app.tamzo.example/\xed\xa0\x80",      // surrogate U+D800
    "https://app.tamzo.example/\xf4\x90\x80\x80",  // above U+10FFFF
    "https://app.tamzo.example/\x80",              // lone continuation byte
    "https://\xc3\x28.example/",
    "https://app.tamzo.example/?\xfe",
    "https://app.tamzo.example/#\xe2\x82",
    "sc:\xf8\x88\x80\x80\x80",
    "\xef\xbb",
};

TEST(UrlParse, RefusesInvalidUtf8) {
  // The rows put bad bytes in the host, path, query and fragment and after a non-special scheme,
  // so checking one component alone would not pass.
  for (std::string_view input : kInvalidUtf8) {
    EXPECT_FALSE(url::parse(input).has_value()) << tamzo_test::printable(input);
  }
  // The same inputs with the bad bytes replaced by good ones parse, so the
  // refusal above is about the encoding.
  EXPECT_TRUE(url::parse("https://app.tamzo.example/\xc3\xa9").has_value());
  EXPECT_TRUE(url::parse("https://app.tamzo.example/\xf0\x9f\x98\x80").has_value());
}

TEST(UrlParse, EmbeddedNulIsPercentEncoded) {
  const std::string input("https://h/a\0b?c\0#d\0e", 20);
  const auto u = url::parse(input);
  ASSERT_TRUE(u);
  EXPECT_EQ(u->href(), "https://h/a%00b?c%00#d%00e");
}

struct ParseCase {
  std::string_view input;
  std::string_view base;  // empty: no base
  std::optional<std::string_view> href;
};

// Behaviour of the URL Standard that the differential test cannot check,
// because node's URL (ada 2.9) answers otherwise, plus cases of each rule.
constexpr ParseCase kParseCases[] = {
    // Against a base with an opaque path only a lone fragment resolves.
    {"x?y#z", "sc:opaque", kFails},
    {"x#z", "about:blank", kFails},
    {"//u@h#f", "sc:a?b", kFails},
    {"/x#y", "data:text/plain,hi", kFails},
    {"#z", "sc:opaque?q#f", "sc:opaque?q#z"},
    {"#", "about:blank", "about:blank#"},
    {"x", "about:blank", kFails},
    {"", "about:blank", kFails},
    {"sc:x", "about:blank", "sc:x"},
    // ".." on an empty non-special path leaves one empty segment.
    {"foo://h/..", "", "foo://h/"},
    {"foo://h/a/../..", "", "foo://h/"},
    {"foo://h/%2e%2E?q", "", "foo://h/?q"},
    {"foo:/..", "", "foo:/"},
    {"/..#f", "foo:/", "foo:/#f"},
    {"..", "sc://h", "sc://h/"},
    {"foo://h/../x", "", "foo://h/x"},
    {"foo://h/./", "", "foo://h/"},
    // Only an exact drive letter as first segment survives "..".
    {"file:///u:@x/C:/../..", "", "file:///"},
    {"file:///b:c/..", "", "file:///"},
    {"file:///C:/../..", "", "file:///C:/"},
    {"file:///C|/a/../../..", "", "file:///C:/"},
    // Dot segments after an empty first segment are still consumed.
    {"git+ssh:////.1.2.3.4:080/..//a", "", "git+ssh://///a"},
    {"file:////.:1:2/a/../b", "", "file:////.:1:2/b"},
    {"web+demo:/..//x", "", "web+demo:/.//x"},
    // CheckBidi: a label may not start with a European or Arabic digit in a
    // domain with right-to-left text, nor mix left-to-right letters with it.
    {"http://1\xd7\x90.com/", "", kFails},
    {"http://\xd9\xa2.\xd9\xa3/", "", kFails},
    {"http://a\xd8\xa7.com/", "", kFails},
    {"http://\xd7\x90\x31.com/", "", "http://xn--1-zhc.com/"},
    // An ACE label whose Punycode decodes to ASCII only.
    {"http://xn--xn--/", "", kFails},
    // Forms that resolve against a file base.
    {"C|", "file://host/dir/file", "file://host/C:"},
    {"C|/x", "file://host/dir/file", "file://host/C:/x"},
    {"/x", "file:///C:/a/b", "file:///C:/x"},
    {"..", "file:///C:/a", "file:///C:/"},
    {"file:", "file://host/a?q", "file://host/a?q"},
    // Percent-encode sets differ by component and by scheme.
    {"https://h/a b'?c d'#e f'", "", "https://h/a%20b'?c%20d%27#e%20f'"},
    {"sc://h/a b'?c d'#e f'", "", "sc://h/a%20b'?c%20d'#e%20f'"},
    {"https://h/{}`^|\"<>", "", "https://h/%7B%7D%60^|%22%3C%3E"},
    {"https://a b:c\"@h/", "", "https://a%20b:c%22@h/"},
    {"sc:a b\x01\x7f", "", "sc:a b%01%7F"},
    // A host-less list path starting with an empty segment keeps "/.".
    {"web+demo:/.//not-a-host/", "", "web+demo:/.//not-a-host/"},
    {"x", "web+demo:/.//p/q", "web+demo:/.//p/x"},
};

TEST(UrlParse, StandardCases) {
  for (const ParseCase& c : kParseCases) {
    SCOPED_TRACE(tamzo_test::printable(c.input) + " against " + tamzo_test::printable(c.base));
    const std::optional<url::Url> u = parse_with(c.input, c.base);
    EXPECT_EQ(u.has_value(), c.href.has_value());
    // A mismatch is already recorded, and going on would dereference an empty u or an empty
    // c.href.
    if (u.has_value() != c.href.has_value()) continue;
    if (u) {
      EXPECT_EQ(u->href(), *c.href);
    }
  }
}

// The components of parsed URLs, as the accessors present them.
struct PartsCase {
  std::string_view input;
  std::string_view scheme, username, password;
  std::optional<std::string_view> host;
  std::optional<std::uint16_t> port;
  // Excludes the "/." that the serialisation puts before a host-less path starting with "//":
  // web+demo:/.//x/y has the path "//x/y".
  std::string_view path;
  // Both come without their leading sign. A bare "?" or "#" gives an empty value, a missing one
  // nullopt.
  std::optional<std::string_view> query, fragment;
  bool opaque, special;
};

// Typed, unlike kFails, so that a row's host, query and fragment columns take it as a complete
// optional value.
constexpr std::optional<std::string_view> kNull = std::nullopt;

// The user name ends at the first colon, so a:b:c gives user a and password b%3Ac. A file host of
// localhost becomes the empty host, and an IPv6 host keeps its brackets around the shortest form:
// [0:0::1] reads back as [::1].
constexpr PartsCase kPartsCases[] = {
    {"https://u:p@h.example:8443/a/b?q=1#top", "https", "u", "p", "h.example", 8443, "/a/b", "q=1",
     "top", false, true},
    {"http://:p@h/", "http", "", "p", "h", {}, "/", kNull, kNull, false, true},
    {"http://u:@h/", "http", "u", "", "h", {}, "/", kNull, kNull, false, true},
    {"http://a:b:c@h", "http", "a", "b%3Ac", "h", {}, "/", kNull, kNull, false, true},
    {"http://h/?#", "http", "", "", "h", {}, "/", "", "", false, true},
    {"sc:opaque path?q#f", "sc", "", "", kNull, {}, "opaque path", "q", "f", true, false},
    {"sc:", "sc", "", "", kNull, {}, "", kNull, kNull, true, false},
    {"sc://h:99", "sc", "", "", "h", 99, "", kNull, kNull, false, false},
    {"sc://", "sc", "", "", "", {}, "", kNull, kNull, false, false},
    {"sc:/a/b", "sc", "", "", kNull, {}, "/a/b", kNull, kNull, false, false},
    {"web+demo:/.//x/y", "web+demo", "", "", kNull, {}, "//x/y", kNull, kNull, false, false},
    {"file:///C:/x", "file", "", "", "", {}, "/C:/x", kNull, kNull, false, true},
    {"file://LOCALHOST/x", "file", "", "", "", {}, "/x", kNull, kNull, false, true},
    {"file://h/x", "file", "", "", "h", {}, "/x", kNull, kNull, false, true},
    {"http://[0:0::1]:80/", "http", "", "", "[::1]", {}, "/", kNull, kNull, false, true},
    {"ws://h:80/", "ws", "", "", "h", {}, "/", kNull, kNull, false, true},
    {"ftp://h:22/", "ftp", "", "", "h", 22, "/", kNull, kNull, false, true},
};

TEST(UrlAccessors, Components) {
  for (const PartsCase& c : kPartsCases) {
    SCOPED_TRACE(tamzo_test::printable(c.input));
    const std::optional<url::Url> u = url::parse(c.input);
    EXPECT_TRUE(u.has_value());
    if (!u.has_value()) continue;
    EXPECT_EQ(u->scheme(), c.scheme);
    EXPECT_EQ(u->username(), c.username);
    EXPECT_EQ(u->password(), c.password);
    EXPECT_EQ(u->host(), c.host);
    EXPECT_EQ(u->port(), c.port);
    EXPECT_EQ(u->path(), c.path);
    EXPECT_EQ(u->query(), c.query);
    EXPECT_EQ(u->fragment(), c.fragment);
    EXPECT_EQ(u->has_opaque_path(), c.opaque);
    EXPECT_EQ(u->is_special(), c.special);
    // Re-parsing the href gives the same URL.
    const std::optional<url::Url> again = url::parse(u->href());
    EXPECT_TRUE(again.has_value());
    if (!again.has_value()) continue;
    EXPECT_EQ(*again, *u);
  }
}

// The string "null" in the origin column is the serialisation of an opaque origin, not a missing
// value.
struct OriginCase {
  std::string_view input;
  std::string_view origin;
};

constexpr OriginCase kOriginCases[] = {
    {"https://app.tamzo.example/app/x", "https://app.tamzo.example"},
    {"https://app.tamzo.example:8443/", "https://app.tamzo.example:8443"},
    {"HTTP://H:80/", "http://h"},
    {"ws://h:81/", "ws://h:81"},
    {"ftp://h/", "ftp://h"},
    {"http://[::1]:8080/", "http://[::1]:8080"},
    {"https://u:p@h/", "https://h"},
    {"file:///tmp/x", "null"},
    {"sc://h/", "null"},
    {"about:blank", "null"},
    {"blob:https://app.tamzo.example/3f1e", "https://app.tamzo.example"},
    {"blob:http://h:81/x", "http://h:81"},
    {"blob:file:///x", "null"},
    {"blob:ftp://h/x", "null"},
    {"blob:not a url", "null"},
    {"blob:", "null"},
};

TEST(UrlOrigin, Serialisation) {
  for (const OriginCase& c : kOriginCases) {
    const std::optional<url::Url> u = url::parse(c.input);
    EXPECT_TRUE(u.has_value()) << c.input;
    if (!u.has_value()) continue;
    EXPECT_EQ(u->origin(), c.origin) << c.input;
  }
}

TEST(UrlDefaultPort, SpecialSchemes) {
  struct Case {
    std::string_view scheme;
    std::optional<std::uint16_t> port;
  };
  // The lookup is exact: schemes have to come in lower case and without the colon, so "HTTP" and
  // "https:" have no port. file is a special scheme and still has no default port.
  constexpr Case kCases[] = {
      {"http", 80}, {"https", 443}, {"ws", 80},   {"wss", 443}, {"ftp", 21},
      {"file", {}}, {"sc", {}},     {"HTTP", {}}, {"", {}},     {"https:", {}},
  };
  for (const Case& c : kCases) EXPECT_EQ(url::default_port(c.scheme), c.port) << c.scheme;
}

TEST(UrlParse, LongInputsParse) {
  // Large components survive whole: nothing is truncated or lost.
  const std::string segment(100000, 'a');
  // The 300-letter label is far above the DNS limit of 63, which the parser does not enforce.
  const std::string host = std::string(300, 'b') + ".example";
  // The escaped ".." removes the first long segment, so the path shrinks from two segments of
  // 100,000 letters to one, 100,001 characters with its slash.
  const std::string input =
      "https://" + host + "/" + segment + "/%2e%2e/" + segment + "?" + segment + "#" + segment;
  const auto u = url::parse(input);
  ASSERT_TRUE(u);
  EXPECT_EQ(u->host(), host);
  EXPECT_EQ(u->path(), "/" + segment);
  EXPECT_EQ(u->query(), segment);
  EXPECT_EQ(u->fragment(), segment);
}

}  // namespace
