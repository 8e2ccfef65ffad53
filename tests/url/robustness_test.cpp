// Pseudo-random inputs, valid UTF-8 or not: parsing never crashes, a parsed
// URL's components put back together give its href, and the href parses to
// itself.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "url/url.h"

namespace {

// Some entries are broken on their own, such as "%", "[" or the lone lead byte "\xc3", and become
// valid or stay broken depending on the piece that lands next. The size is spelled out, so it has
// to grow with the list; a size larger than the list would add empty pieces.
constexpr std::array<std::string_view, 44> kPieces = {"http:",
                                                      "https:",
                                                      "file:",
                                                      "sc:",
                                                      "HTTP:",
                                                      "//",
                                                      "/",
                                                      "\\",
                                                      "?",
                                                      "#",
                                                      "@",
                                                      ":",
                                                      ".",
                                                      "..",
                                                      "%2e",
                                                      "%2E%2e",
                                                      "%41",
                                                      "%",
                                                      "%ff",
                                                      "[",
                                                      "]",
                                                      "::1",
                                                      "1.2.3.4",
                                                      "0x7f",
                                                      "09",
                                                      "a",
                                                      "Z",
                                                      "0",
                                                      "\t",
                                                      "\n",
                                                      " ",
                                                      "\x01",
                                                      "\x7f",
                                                      "C:",
                                                      "C|",
                                                      "xn--",
                                                      "\xc3\xa9",
                                                      "\xe2\x80\x8d",
                                                      "\xf0\x9f\x98\x80",
                                                      "\xef\xbc\x8e",
                                                      "\xff",
                                                      "\xc3",
                                                      "\xed\xa0\x80",
                                                      "localhost"};

// The length counts pieces, not bytes: 0 to 14 of them, so the empty input occurs too and the
// longest is 14 times "localhost", 126 bytes.
std::string random_input(std::mt19937& rng) {
  std::uniform_int_distribution<std::size_t> length(0, 14);
  std::uniform_int_distribution<std::size_t> piece(0, kPieces.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string out;
  const std::size_t n = length(rng);
  for (std::size_t i = 0; i < n; ++i) {
    // About one step in eight adds a raw byte instead of a piece. It can be NUL, so the input has
    // to travel as a std::string with its length, not as a C string.
    if (rng() % 8 == 0) {
      out += static_cast<char>(byte(rng));
    } else {
      out += kPieces[piece(rng)];
    }
  }
  return out;
}

// The href as the serializer would write it from the accessors' answers.
std::string reassemble(const url::Url& u) {
  std::string out(u.scheme());
  out += ':';
  if (u.host()) {
    out += "//";
    // A password alone is enough to need the '@': an empty user name with password "p" gives
    // "//:p@" before the host.
    if (!u.username().empty() || !u.password().empty()) {
      out += u.username();
      if (!u.password().empty()) {
        out += ':';
        out += u.password();
      }
      out += '@';
    }
    out += *u.host();
    if (u.port()) out.append(":").append(std::to_string(*u.port()));
  } else if (!u.has_opaque_path() && u.path().substr(0, 2) == "//") {
    out += "/.";
  }
  out += u.path();
  // Presence decides here as well: an empty query still leaves its "?" in the href, and an empty
  // fragment its "#".
  if (u.query()) out.append("?").append(*u.query());
  if (u.fragment()) out.append("#").append(*u.fragment());
  return out;
}

TEST(UrlRobustness, RandomInputs) {
  // The fixed seed repeats the same inputs on each run of a given build, so a failure can be
  // reproduced.
  std::mt19937 rng(12345);
  // The last entry stands for parsing with no base. Inputs take the five entries in turn, so each
  // serves 4,000 of the 20,000 rounds.
  const std::optional<url::Url> bases[] = {url::parse("http://h/a/b?q#f"),
                                           url::parse("file:///C:/a/b"), url::parse("sc://h/p"),
                                           url::parse("sc:opaque"), std::nullopt};
  int parsed = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::string input = random_input(rng);
    const std::optional<url::Url>& base = bases[static_cast<std::size_t>(i) % std::size(bases)];
    const std::optional<url::Url> u = url::parse(input, base ? &*base : nullptr);
    (void)url::parse_host(input, i % 2 == 0);
    // Refusing a random input is a legitimate result. The host parser has already run on it by
    // then, with its answer dropped, since there only a crash would count.
    if (!u) continue;
    ++parsed;
    ASSERT_EQ(reassemble(*u), u->href()) << "input: " << ::testing::PrintToString(input);
    // No base is passed this time: the href has to be absolute and stand by itself, even when the
    // input was relative.
    const std::optional<url::Url> again = url::parse(u->href());
    ASSERT_TRUE(again.has_value()) << "href: " << u->href();
    ASSERT_EQ(again->href(), u->href()) << "input: " << ::testing::PrintToString(input);
  }
  // The generator must reach the interesting part: enough inputs parse.
  EXPECT_GT(parsed, 2000);
}

}  // namespace
