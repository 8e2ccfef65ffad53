// Domain to ASCII: the Punycode encoder, the piecewise processing beside ICU's whole-domain
// one, and the cases ICU's own answer gets wrong.
#include <gtest/gtest.h>
#include <unicode/uidna.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "url/idna.h"
#include "url/punycode.h"

namespace {

using url::detail::domain_to_ascii;
using url::detail::punycode_encode;

std::string utf8(std::u32string_view points) {
  std::string out;
  for (char32_t c : points) {
    std::uint8_t bytes[4];
    std::int32_t length = 0;
    U8_APPEND_UNSAFE(bytes, length, static_cast<UChar32>(c));
    out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
  }
  return out;
}

std::u32string repeat(std::u32string_view piece, std::size_t count) {
  std::u32string text;
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

// RFC 3492's encoder as written there: one scan of the label per distinct character.
std::string reference_encode(std::u32string_view label) {
  constexpr std::uint64_t base = 36, tmin = 1, tmax = 26, skew = 38, damp = 700;
  const auto adapt = [&](std::uint64_t delta, std::uint64_t points, bool first) {
    delta = first ? delta / damp : delta / 2;
    delta += delta / points;
    std::uint64_t k = 0;
    for (; delta > ((base - tmin) * tmax) / 2; k += base) delta /= base - tmin;
    return k + (base - tmin + 1) * delta / (delta + skew);
  };
  const auto digit = [](std::uint64_t d) {
    return static_cast<char>(d < 26 ? 'a' + d : '0' + d - 26);
  };
  std::string out;
  for (char32_t c : label) {
    if (c < 0x80) out += static_cast<char>(c);
  }
  const std::uint64_t b = out.size();
  if (b > 0) out += '-';
  std::uint64_t n = 0x80, delta = 0, bias = 72, h = b;
  while (h < label.size()) {
    std::uint64_t m = UINT64_MAX;
    for (char32_t c : label) {
      if (c >= n && c < m) m = c;
    }
    delta += (m - n) * (h + 1);
    n = m;
    for (char32_t c : label) {
      if (c < n) ++delta;
      if (c != n) continue;
      std::uint64_t q = delta;
      for (std::uint64_t k = base;; k += base) {
        const std::uint64_t t = k <= bias ? tmin : k >= bias + tmax ? tmax : k - bias;
        if (q < t) break;
        out += digit(t + (q - t) % (base - t));
        q = (q - t) / (base - t);
      }
      out += digit(q);
      bias = adapt(delta, h + 1, h == b);
      delta = 0;
      ++h;
    }
    ++delta;
    ++n;
  }
  return out;
}

TEST(Punycode, EncodesLikeTheStandard) {
  struct Case {
    std::u32string label;
    std::string encoded;
  };
  const Case cases[] = {
      {U"\u00fc", "tda"},
      {U"m\u00fcnchen", "mnchen-3ya"},
      {U"\u4ed6\u4eec\u4e3a\u4ec0\u4e48\u4e0d\u8bf4\u4e2d\u6587", "ihqwcrb4cv8a8dqg056pqjye"},
      {U"3\u5e74B\u7d44\u91d1\u516b\u5148\u751f", "3B-ww4c5e180e575a65lsy2b"},
      {U"\u0644\u064a\u0647\u0645\u0627\u0628\u062a\u0643\u0644\u0645\u0648\u0634\u0639\u0631"
       U"\u0628\u064a\u061f",
       "egbpdaj6bu4bxfgehfvwxn"},
      {U"\U0001F600", "e28h"},
      {U"abc", "abc-"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(punycode_encode(c.label), c.encoded) << c.encoded;
  }
}

TEST(Punycode, MatchesTheStandardEncoderOnLongAndVariedLabels) {
  std::mt19937 random(11);
  std::vector<std::u32string> labels = {repeat(U"\u00fc", 5000), repeat(U"a\u00fcb\u4e2d", 700)};
  for (std::size_t size : {10u, 200u, 3000u}) {
    std::u32string label;
    for (std::size_t i = 0; i < size; ++i) {
      const std::uint32_t kind = random() % 4;
      label += kind == 0   ? static_cast<char32_t>('a' + random() % 26)
               : kind == 1 ? static_cast<char32_t>(0xE0 + random() % 64)
               : kind == 2 ? static_cast<char32_t>(0x4E00 + random() % 20000)
                           : static_cast<char32_t>(0x10000 + random() % 0x40000);
    }
    labels.push_back(label);
  }
  for (const std::u32string& label : labels) {
    EXPECT_EQ(punycode_encode(label), reference_encode(label)) << utf8(label).substr(0, 40);
  }
}

// ICU's answer for a whole domain, with the errors that beStrict = false ignores ignored.
std::optional<std::string> icu_whole_domain(std::string_view domain) {
  UErrorCode status = U_ZERO_ERROR;
  static UIDNA* const idna =
      uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                          UIDNA_NONTRANSITIONAL_TO_UNICODE,
                      &status);
  std::string out(domain.size() * 4 + 64, '\0');
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  status = U_ZERO_ERROR;
  const std::int32_t length =
      uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<std::int32_t>(domain.size()),
                             out.data(), static_cast<std::int32_t>(out.size()), &info, &status);
  constexpr std::uint32_t ignored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                    UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                    UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
  if (U_FAILURE(status) || (info.errors & ~ignored) != 0 || length == 0) return std::nullopt;
  out.resize(static_cast<std::size_t>(length));
  return out;
}

// Where ICU's limits do not reach, processing piece by piece answers as ICU does for the
// whole domain, the rule across labels for right-to-left text included.
TEST(DomainToAscii, AnswersAsIcuDoesForTheWholeDomain) {
  const char* const domains[] = {
      "b\xc3\xbc"
      "cher.example",
      "XN--BCHER-KVA.example",
      "\xd7\x90.1a",  // a right-to-left label, then a label starting with a digit
      "1a.\xd7\x90",  // ... before it
      "a1.\xd7\x90",  // a left-to-right label that may stand beside it
      "\xd7\x90\xe3\x80\x82"
      "a",                     // separated by an ideographic full stop
      "a\xcc\x80.\xd7\x90",    // a combining mark at the end of the other label
      "x-.\xd7\x90",           // a hyphen at the end of the other label
      "a.b.\xd8\xa7\xd9\xa1",  // Arabic letter and Arabic-Indic digit
      "\xd8\xa7"
      "1.com",  // AL then EN in one label
      "\xd7\x90"
      "a",          // R then L in one label
      "a.xn--4db",  // the right-to-left label in ACE form
      "1.xn--4db",
      "\xc3\xbc\xe3\x80\x82\xc3\xbc\xef\xbd\xa1\xc3\xbc\xef\xbc\x8e\xc3\xbc",
      "a..\xc3\xbc.",
      "\xc2\xad.\xc3\xbc",
      "\xe2\x92\x88\xc3\xbc",  // a character that maps to "1."
      "xn--a",
      "xn--a-",
      "xn--ls8h.\xc3\xbc",
      "a\xe2\x80\x8d"
      "b.\xc3\xbc",
      "\xe0\xa4\x95\xe0\xa5\x8d\xe2\x80\x8d\xe0\xa4\xb7.a",
      "\xcc\x81"
      "a.b",
      "\xef\xbf\xbd.a",
  };
  for (const char* domain : domains) {
    EXPECT_EQ(domain_to_ascii(domain), icu_whole_domain(domain)) << domain;
  }
}

TEST(DomainToAscii, CasesBeyondIcusAnswer) {
  const std::u32string long_label = repeat(U"\u00fc", 1001);
  const std::u32string very_long_label = repeat(U"a\u00fc\u4e2d", 30000);
  struct Case {
    std::string domain;
    std::optional<std::string> ascii;  // nullopt: refused
  };
  const Case cases[] = {
      // A label decoded from Punycode that begins with "xn--" itself.
      {"xn--xn---3ra", std::nullopt},
      {"XN--xn---3ra", std::nullopt},
      {"a.xn--xn---3ra.b", std::nullopt},
      {"xn--ab---3ra", "xn--ab---3ra"},
      // Labels beyond ICU's 1,000 code points.
      {utf8(long_label), "xn--" + reference_encode(long_label)},
      {"a." + utf8(long_label) + ".b", "a.xn--" + reference_encode(long_label) + ".b"},
      {utf8(very_long_label), "xn--" + reference_encode(very_long_label)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(domain_to_ascii(c.domain), c.ascii) << c.domain.substr(0, 40);
  }
}

}  // namespace
