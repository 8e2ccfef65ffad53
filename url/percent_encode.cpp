/*
 * Decides which bytes of a URL part must be escaped, writes them as "%XX" and reads such escapes
 * back. Each EncodeSet value selects a table of 256 bits built at compile time, mostly by
 * extending a smaller one. None of the tables contains '%', so escapes already in the text pass
 * through unchanged and aren't encoded twice.
 */
#include "url/percent_encode.h"

#include <array>
#include <cstdint>

namespace url::detail {
namespace {

struct ByteSet {
  std::array<std::uint64_t, 4> bits{};
  // The top two bits pick the word and the low six the bit: 'A' is 65, so it is bit 1 of word 1.
  constexpr void add(unsigned char c) { bits[c >> 6] |= std::uint64_t{1} << (c & 63); }
  constexpr void add(std::string_view chars) {
    for (char c : chars) add(static_cast<unsigned char>(c));
  }
  constexpr bool has(unsigned char c) const { return (bits[c >> 6] >> (c & 63)) & 1; }
};

constexpr ByteSet c0_control_set() {
  ByteSet s;
  for (unsigned c = 0; c <= 0x1F; ++c) s.add(static_cast<unsigned char>(c));
  // The counter is wider than a byte on purpose: an unsigned char can't exceed 0xFF, so the loop
  // would never end.
  for (unsigned c = 0x7F; c <= 0xFF; ++c) s.add(static_cast<unsigned char>(c));
  return s;
}

constexpr ByteSet extend(ByteSet s, std::string_view chars) {
  s.add(chars);
  return s;
}

constexpr ByteSet kC0 = c0_control_set();
constexpr ByteSet kFragmentSet = extend(kC0, " \"<>`");
constexpr ByteSet kQuerySet = extend(kC0, " \"#<>");
constexpr ByteSet kSpecialQuerySet = extend(kQuerySet, "'");
// node's URL (ada) leaves '^' alone in paths; so do we.
constexpr ByteSet kPathSet = extend(kQuerySet, "?`{}");
constexpr ByteSet kUserinfoSet = extend(kPathSet, "/:;=@[\\]^|");

constexpr const ByteSet& set_of(EncodeSet set) {
  switch (set) {
    case EncodeSet::kC0Control:
      return kC0;
    case EncodeSet::kFragment:
      return kFragmentSet;
    case EncodeSet::kQuery:
      return kQuerySet;
    case EncodeSet::kSpecialQuery:
      return kSpecialQuerySet;
    case EncodeSet::kPath:
      return kPathSet;
    case EncodeSet::kUserinfo:
      return kUserinfoSet;
  }
  return kC0;
}

constexpr char kHex[] = "0123456789ABCDEF";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool in_encode_set(EncodeSet set, unsigned char c) { return set_of(set).has(c); }

void append_encoded(std::string& out, char c, EncodeSet set) {
  const auto b = static_cast<unsigned char>(c);
  if (set_of(set).has(b)) {
    out += '%';
    out += kHex[b >> 4];
    out += kHex[b & 15];
  } else {
    out += c;
  }
}

void append_encoded(std::string& out, std::string_view text, EncodeSet set) {
  const ByteSet& s = set_of(set);
  std::size_t run = 0;  // start of the pending run of bytes that need no encoding
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (!s.has(b)) continue;
    // Copies the plain bytes before this one in a single append. The text must not point into out,
    // whose buffer can move as it grows.
    out.append(text.substr(run, i - run));
    out += '%';
    out += kHex[b >> 4];
    out += kHex[b & 15];
    run = i + 1;
  }
  out.append(text.substr(run));
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      // Skips the two digits, so decoded output is never decoded again: "%2541" gives "%41", not
      // "A".
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace url::detail
