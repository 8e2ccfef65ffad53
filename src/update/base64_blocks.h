// Whole blocks of base64 symbols decoded many at a time, where the processor can.
#pragma once

#include <cstddef>

namespace tamzo {

// Symbols per block.
inline constexpr std::size_t kBase64Block = 32;

// Decodes the blocks of kBase64Block alphabet bytes at the start of `in` (of `size` bytes)
// into `out`, 24 bytes each, stopping before a block that holds any other byte. Answers how
// many symbols it read: a multiple of kBase64Block, 0 where the processor cannot. Each
// block is stored with 8 bytes of slack past its 24.
std::size_t decode_base64_blocks(const unsigned char* in, std::size_t size, char* out);

}  // namespace tamzo
