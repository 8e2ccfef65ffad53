// Writing a text into a page script as a JavaScript string literal.
#pragma once

#include <string>
#include <string_view>

namespace tamzo {

// The text as a double-quoted JavaScript literal. Backslash, double quote, tab, CR, LF and NUL
// take their short escapes (NUL as \u{0} when an ASCII digit follows, which "\0" would turn
// into an octal escape). Other controls, characters that are not printable (Cc, Cf, Cs, Co,
// Cn, Zl, Zp, and Zs other than U+0020) and grapheme extenders become \u{hex}. Everything else
// stays as it is. Each invalid UTF-8 sequence is written as \u{fffd}.
std::string quoted_literal(std::string_view utf8);

}  // namespace tamzo
