#include "src/update/base64_lenient.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "src/update/base64_blocks.h"

namespace tamzo {
namespace {

// Symbol values are 0..63; the others have a high bit set.
constexpr std::uint8_t kSkip = 0x40;
constexpr std::uint8_t kEnd = 0x41;
constexpr std::uint8_t kBad = 0xff;

constexpr std::array<std::uint8_t, 256> make_table() {
  std::array<std::uint8_t, 256> table{};
  for (auto& value : table) value = kBad;
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
  }
  for (char c : {'\t', '\n', '\r', ' '}) table[static_cast<unsigned char>(c)] = kSkip;
  table['='] = kEnd;
  return table;
}

constexpr std::array<std::uint8_t, 256> kTable = make_table();

// Two symbols at once: the 12 bits of a pair of alphabet bytes (first byte high), or
// kNotPair when either byte is anything else.
constexpr std::uint16_t kNotPair = 0x8000;

// One flat loop over plain pointers: clang counts each call of std::array's operator[] or
// size() as constexpr steps, and 64 K entries through them pass its default step limit.
constexpr std::array<std::uint16_t, 65536> make_pairs() {
  std::array<std::uint16_t, 65536> pairs{};
  const std::uint8_t* const table = kTable.data();
  std::uint16_t* const out = pairs.data();
  for (std::size_t i = 0; i < 65536; ++i) {
    const unsigned a = table[i >> 8], b = table[i & 0xff];
    out[i] = a < 64 && b < 64 ? static_cast<std::uint16_t>(a << 6 | b) : kNotPair;
  }
  return pairs;
}

constexpr std::array<std::uint16_t, 65536> kPairs = make_pairs();

inline std::uint64_t pair_at(const unsigned char* in) {
  return kPairs[static_cast<std::size_t>(in[0]) << 8 | in[1]];
}

// Eight symbols (48 bits) as six bytes, big-endian, with a store of eight.
inline void store_six(char* out, std::uint64_t bits) {
  const std::uint64_t word = __builtin_bswap64(bits << 16);
  std::memcpy(out, &word, sizeof word);
}

}  // namespace

std::optional<std::size_t> decode_base64_lenient_step(std::string_view piece,
                                                      Base64LenientState& state, char* out) {
  if (state.ended) return 0;
  const auto* in = reinterpret_cast<const unsigned char*>(piece.data());
  const auto* const end = in + piece.size();
  char* const start = out;
  std::uint32_t pending = state.pending;
  unsigned count = state.count;

  while (true) {
    // Whole groups while no bits are pending: blocks of many symbols where the processor
    // can, then eight symbols give six bytes, and four give three where fewer than eight
    // are left before a skipped byte or the end.
    if (count == 0) {
      const std::size_t read = decode_base64_blocks(in, static_cast<std::size_t>(end - in), out);
      in += read;
      out += read / 4 * 3;
      while (end - in >= 8) {
        const std::uint64_t a = pair_at(in), b = pair_at(in + 2), c = pair_at(in + 4),
                            d = pair_at(in + 6);
        if (((a | b | c | d) & kNotPair) != 0) break;
        store_six(out, a << 36 | b << 24 | c << 12 | d);
        out += 6;
        in += 8;
      }
      if (end - in >= 4) {
        const std::uint32_t a = kTable[in[0]], b = kTable[in[1]], c = kTable[in[2]],
                            d = kTable[in[3]];
        if (((a | b | c | d) & 0xc0) == 0) {
          const std::uint32_t bits = a << 18 | b << 12 | c << 6 | d;
          out[0] = static_cast<char>(bits >> 16);
          out[1] = static_cast<char>(bits >> 8);
          out[2] = static_cast<char>(bits);
          out += 3;
          in += 4;
          continue;
        }
      }
    }
    if (in == end) break;
    const std::uint8_t value = kTable[*in++];
    if (value < 64) {
      pending = (pending << 6 | value) & 0xfff;
      count += 6;
      if (count >= 8) {
        count -= 8;
        *out++ = static_cast<char>(pending >> count);
      }
    } else if (value == kSkip) {
      while (in != end && kTable[*in] == kSkip) ++in;  // a line break is two bytes
    } else if (value == kEnd) {
      state.ended = true;
      break;
    } else {
      return std::nullopt;
    }
  }
  state.pending = pending & ((1u << count) - 1);
  state.count = count;
  return static_cast<std::size_t>(out - start);
}

std::optional<std::size_t> decode_base64_lenient_to(std::string_view text, char* out) {
  Base64LenientState state;
  return decode_base64_lenient_step(text, state, out);
}

bool is_lenient_base64(std::string_view text) {
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = in + text.size();
  while (true) {
    while (end - in >= 8 &&
           ((pair_at(in) | pair_at(in + 2) | pair_at(in + 4) | pair_at(in + 6)) & kNotPair) == 0) {
      in += 8;
    }
    if (in == end) return true;
    const std::uint8_t value = kTable[*in++];
    if (value == kEnd) return true;
    if (value >= 64 && value != kSkip) return false;
  }
}

base::Result<std::string> decode_base64_lenient(std::string_view text) {
  std::string bytes(base64_decode_bound(text.size()), '\0');
  auto size = decode_base64_lenient_to(text, bytes.data());
  if (!size) return base::Error{"bad base64"};
  bytes.resize(*size);
  return bytes;
}

}  // namespace tamzo
