// Valid JSON that the fast parser refuses, rewritten into a form it reads with the meaning
// JSON.parse gives it: an integer beyond 64 bits becomes the same digits written as a
// floating-point number, and an escaped lone surrogate becomes the escape of U+FFFD.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fw {

// The rewritten text, or nothing when `text` has neither; the rest is copied unchanged,
// errors included, for the parser to find.
std::optional<std::string> mend_wide_json(std::string_view text);

}  // namespace fw
