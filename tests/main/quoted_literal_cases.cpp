// Prints generated texts and their quoted literals as JSON lines {"input": hex, "literal": ...}
// for check_quoted_literal.js, which evaluates each literal in node.
#include <cstdint>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "src/main/quoted_literal.h"

namespace {

// Encodes one code point in one to four bytes; U+20AC gives e2 82 ac. It does no checking: a
// surrogate would come out as invalid UTF-8, so callers must pass scalar values.
std::string utf8(std::uint32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xe0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
  return out;
}

// Inputs travel as hex because a JSON string cannot carry the invalid bytes that many of them
// contain.
std::string hex(const std::string& bytes) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  // Unsigned, so that a byte from 0x80 up does not become a negative index.
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0xf];
  }
  return out;
}

void emit(const std::string& input) {
  // dump() throws on invalid UTF-8, so this relies on quoted_literal() replacing every invalid
  // byte of the input.
  nlohmann::json line = {{"input", hex(input)}, {"literal", tamzo::quoted_literal(input)}};
  std::cout << line.dump() << '\n';
}

// Code points whose classes are the same in every Unicode version from 15.0 on.
std::vector<std::uint32_t> code_point_pool() {
  std::vector<std::uint32_t> pool;
  // Both ends are included.
  auto add_range = [&](std::uint32_t from, std::uint32_t to) {
    for (std::uint32_t c = from; c <= to; ++c) pool.push_back(c);
  };
  add_range(0x00, 0x7f);    // ASCII, every escape and control
  add_range(0x80, 0xff);    // C1 controls, NO-BREAK SPACE, SOFT HYPHEN, Latin-1
  add_range(0x300, 0x36f);  // combining diacritical marks
  add_range(0x370, 0x37f);  // Greek, with unassigned U+0378/9
  add_range(0x483, 0x489);  // combining Cyrillic, enclosing marks (Me)
  add_range(0x600, 0x6ff);  // Arabic: letters, marks, format characters
  add_range(0x900, 0x903);  // Devanagari signs: Mn and Mc
  add_range(0x1680, 0x1680);
  add_range(0x2000, 0x202f);  // spaces, zero widths, LS, PS, bidi controls
  add_range(0x205f, 0x206f);
  add_range(0x3000, 0x3002);
  add_range(0x3099, 0x309a);
  // Stops at the last code point before the surrogates; the next range resumes just after them.
  add_range(0xd7fb, 0xd7ff);
  add_range(0xe000, 0xe002);
  add_range(0xf8ff, 0xf8ff);
  add_range(0xfe00, 0xfe0f);  // variation selectors
  add_range(0xfeff, 0xfeff);
  add_range(0xff9e, 0xff9f);
  add_range(0xfff9, 0xffff);  // interlinear annotation, replacement, noncharacters
  for (std::uint32_t c : {0x10000u, 0x1d165u, 0x1d16eu, 0x1f3fbu, 0x1f1e6u, 0x1f468u, 0x1f600u,
                          0x1f9d1u, 0x20000u, 0xe0001u, 0xe0020u, 0xe007fu, 0xe0100u, 0xe01efu,
                          0xf0000u, 0xffffdu, 0x10fffdu, 0x10fffeu, 0x10ffffu}) {
    pool.push_back(c);
  }
  return pool;
}

}  // namespace

int main() {
  const std::vector<std::uint32_t> pool = code_point_pool();
  // Lone continuation bytes, overlong forms, sequences cut short, encoded surrogates, a value
  // above U+10FFFF and bytes that UTF-8 never uses.
  const std::vector<std::string> invalid = {"\x80",
                                            "\xbf",
                                            "\xc0\xaf",
                                            "\xc2",
                                            "\xe2\x82",
                                            "\xed\xa0\x80",
                                            "\xed\xbf\xbf",
                                            "\xf0\x9f\x98",
                                            "\xf4\x90\x80\x80",
                                            "\xf5",
                                            "\xfe",
                                            "\xff",
                                            "\xe0\x80\x80",
                                            "\xf0\x80\x80\x80"};

  emit("");
  // Each code point appears alone, before a digit, after a NUL and between letters, because the
  // right escape can depend on the neighbours.
  for (std::uint32_t c : pool) {
    emit(utf8(c));
    emit(utf8(c) + "7");
    // The NUL is built by count; the literal "\0" would convert to an empty string.
    emit(std::string(1, '\0').append(utf8(c)));
    emit(std::string("a").append(utf8(c)).append("b"));
  }
  // A short NUL escape directly before a digit would read as an octal escape in JavaScript, so
  // each digit is tried. The second form also has a NUL before another NUL and one at the end.
  for (int digit = 0; digit <= 9; ++digit) {
    emit(std::string(1, '\0') + static_cast<char>('0' + digit));
    emit(std::string(2, '\0') + static_cast<char>('0' + digit) + std::string(1, '\0'));
  }
  for (const std::string& bytes : invalid) {
    emit(bytes);
    emit("x" + bytes + "0");
    emit(std::string(1, '\0') + bytes + "1");
  }
  emit("میزِ فنوارد");

  // A xorshift generator with a fixed start, so each run prints the same cases. The state must not
  // be zero, since zero would stay zero for ever.
  std::uint64_t state = 0x9e3779b97f4a7c15u;
  auto next = [&state](std::uint64_t bound) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state % bound;
  };
  for (int n = 0; n < 20000; ++n) {
    std::string text;
    // Zero to fifteen pieces, not bytes, so some texts are empty.
    const auto length = next(16);
    for (std::uint64_t i = 0; i < length; ++i) {
      // Out of ten kinds, one is an invalid sequence, one a digit and one a NUL; the other seven
      // are code points from the pool. Digits and NULs are this frequent so that they often meet.
      const auto kind = next(10);
      if (kind == 0) {
        // Neighbouring pieces may join: "\xe2\x82" followed by "\x80" makes one valid character.
        text += invalid[next(invalid.size())];
      } else if (kind == 1) {
        text += static_cast<char>('0' + next(10));
      } else if (kind == 2) {
        text += '\0';
      } else {
        text += utf8(pool[next(pool.size())]);
      }
    }
    emit(text);
  }
  return 0;
}
