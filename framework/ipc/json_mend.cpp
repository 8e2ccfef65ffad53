/*
 * Walks the text once, telling strings from runs of number characters, and patches only wide
 * integers and lone surrogate escapes. Unchanged stretches are copied to the output when a patch
 * is made, and the remainder at the end. The message reader calls it after a number or string
 * error and then parses the result again.
 */
#include "framework/ipc/json_mend.h"

#include <charconv>
#include <cstdint>

namespace fw {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_number_char(char c) {
  return is_digit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// A whole number that neither a signed nor an unsigned 64-bit integer holds.
bool is_wide_integer(std::string_view token) {
  // `token` must not be empty; the caller passes runs of at least one character.
  std::size_t digits = token.front() == '-' ? 1 : 0;
  if (digits == token.size()) return false;
  for (std::size_t i = digits; i < token.size(); ++i) {
    if (!is_digit(token[i])) return false;
  }
  const char* end = token.data() + token.size();
  if (digits == 1) {
    std::int64_t value;
    // Only the error code matters: -9223372036854775808 fits and one less does not. Unsigned
    // values go up to 18446744073709551615.
    return std::from_chars(token.data(), end, value).ec == std::errc::result_out_of_range;
  }
  std::uint64_t value;
  return std::from_chars(token.data(), end, value).ec == std::errc::result_out_of_range;
}

// The code unit of a "\uXXXX" escape at `at` (the backslash), if there is one.
std::optional<unsigned> unicode_escape(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
  unsigned unit = 0;
  const char* first = text.data() + at + 2;
  auto [end, error] = std::from_chars(first, first + 4, unit, 16);
  if (error != std::errc() || end != first + 4) return std::nullopt;
  return unit;
}

bool is_high_surrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::optional<std::string> mend_wide_json(std::string_view text) {
  std::string out;
  bool changed = false;
  std::size_t copied = 0;  // text before this is in `out`
  // Puts `with` in place of the text from `from` up to `to`; equal positions make it an insertion.
  // Calls must go forward through the text, as `copied` only advances.
  auto replace = [&](std::size_t from, std::size_t to, std::string_view with) {
    out.append(text, copied, from - copied);
    out.append(with);
    copied = to;
    changed = true;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] != '\\') continue;
        std::optional<unsigned> unit = unicode_escape(text, i);
        if (!unit) {
          // Stepping over it keeps an escaped quote from ending the string, and the second
          // backslash of a pair from starting an escape.
          ++i;  // the escaped character
          continue;
        }
        bool surrogate = is_high_surrogate(*unit) || is_low_surrogate(*unit);
        std::optional<unsigned> next = unicode_escape(text, i + 6);
        if (is_high_surrogate(*unit) && next && is_low_surrogate(*next)) {
          i += 11;  // a pair, kept
        } else if (surrogate) {
          replace(i, i + 6, "\\uFFFD");
          i += 5;
        } else {
          i += 5;
        }
      }
      ++i;  // the closing quote
    } else if (is_number_char(c)) {
      std::size_t start = i;
      while (i < text.size() && is_number_char(text[i])) ++i;
      // 18446744073709551616 becomes 18446744073709551616.0, which is read as a double.
      if (is_wide_integer(text.substr(start, i - start))) replace(i, i, ".0");
    } else {
      ++i;
    }
  }
  if (!changed) return std::nullopt;
  out.append(text, copied);
  return out;
}

}  // namespace fw
