// Percent-encode sets of the WHATWG URL Standard and percent-decoding.
#pragma once

#include <string>
#include <string_view>

namespace url::detail {

enum class EncodeSet {
  kC0Control,
  kFragment,
  kQuery,
  kSpecialQuery,
  kPath,
  kUserinfo,
};

// True when byte `c` is percent-encoded by `set`. Every byte >= 0x80 is, so
// encoding UTF-8 byte by byte is the same as UTF-8 percent-encoding.
bool in_encode_set(EncodeSet set, unsigned char c);

// Appends `c`, percent-encoded ("%XX", upper-case hex) when it is in `set`.
void append_encoded(std::string& out, char c, EncodeSet set);

// Appends every byte of `text`, percent-encoded as `append_encoded` does.
void append_encoded(std::string& out, std::string_view text, EncodeSet set);

// Percent-decodes `text` to bytes. A '%' not followed by two hex digits stays.
std::string percent_decode(std::string_view text);

}  // namespace url::detail
