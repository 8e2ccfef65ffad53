// The lenient base64 reader of download chunks: the standard alphabet, tab, line feed,
// carriage return and space skipped, the first '=' ends the text, leftover bits dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tamzo {

// The bytes of `text`, or "bad base64" for any other byte before the first '='.
base::Result<std::string> decode_base64_lenient(std::string_view text);

// True when decode_base64_lenient would succeed, without decoding.
bool is_lenient_base64(std::string_view text);

// Room that the decoders below need for a text (or piece) of `text_size` bytes.
constexpr std::size_t base64_decode_bound(std::size_t text_size) {
  return text_size / 4 * 3 + 2 + 8;  // 8: slack for whole-word stores
}

// Decodes into `out` (base64_decode_bound(text.size()) bytes); the number of bytes
// written, or nullopt for a bad text (`out` then holds any bytes).
std::optional<std::size_t> decode_base64_lenient_to(std::string_view text, char* out);

// Where a decode stopped, so that a text can be decoded piece by piece.
struct Base64LenientState {
  std::uint32_t pending = 0;  // bits not yet written, the newest in the low end
  unsigned count = 0;         // how many of them (0, 2 or 4 between pieces)
  bool ended = false;         // an '=' was seen: the rest of the text is not read
};

// Decodes the next piece of a text as decode_base64_lenient_to does, going on from `state`.
std::optional<std::size_t> decode_base64_lenient_step(std::string_view piece,
                                                      Base64LenientState& state, char* out);

}  // namespace tamzo
