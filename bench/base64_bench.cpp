// Decoding speed of the download chunks' base64 reader, beside GLib's g_base64_decode_step
// and a plain copy of the same text, in interleaved rounds. Each side decodes the base64 text
// of random bytes, without and with CR LF every 76 symbols, at two sizes: a 2 MiB chunk (what
// a page sends per chunk) and 64 MiB (more than the caches hold). Speed is counted in bytes
// of base64 text per second.
//
//   base64_bench [--rounds N]   (N at least 1; default 5)
#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/interleaved.h"
#include "src/update/base64_lenient.h"

namespace {

constexpr int kDefaultRounds = 5;
constexpr double kTargetOverGlib = 1.5;
constexpr double kMega = 1e-6;

struct Case {
  const char* label;
  std::size_t bytes;  // decoded size
  bool line_breaks;
  int repeat;  // calls timed together in one round
};

constexpr Case kCases[] = {
    {"2 MiB chunk, one line", std::size_t{2} << 20, false, 40},
    {"2 MiB chunk, CR LF every 76", std::size_t{2} << 20, true, 40},
    {"64 MiB, one line", std::size_t{64} << 20, false, 2},
    {"64 MiB, CR LF every 76", std::size_t{64} << 20, true, 2},
};

std::string make_text(std::size_t size, bool line_breaks) {
  std::mt19937_64 random(7);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xff);
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string text(encoded);
  g_free(encoded);
  if (!line_breaks) return text;
  std::string broken;
  broken.reserve(text.size() + text.size() / 76 * 2 + 2);
  for (std::size_t at = 0; at < text.size(); at += 76) {
    broken.append(text, at, 76);
    broken += "\r\n";
  }
  return broken;
}

// Keeps a result alive as far as the optimiser can tell.
template <typename T>
void keep(const T& value) {
  asm volatile("" : : "r"(&value) : "memory");
}

void run_case(const Case& c, int rounds) {
  const std::string text = make_text(c.bytes, c.line_breaks);
  std::vector<char> out(tamzo::base64_decode_bound(text.size()));
  std::vector<guchar> glib_out(text.size() / 4 * 3 + 3);
  std::vector<char> copy(text.size());

  std::vector<tamzo::bench::Side> sides;
  sides.push_back({"lenient, into a buffer",
                   [&] {
                     auto size = tamzo::decode_base64_lenient_to(text, out.data());
                     if (!size) std::abort();
                     keep(size);
                   },
                   {}});
  sides.push_back({"lenient, a new string",
                   [&] {
                     auto bytes = tamzo::decode_base64_lenient(text);
                     if (!bytes) std::abort();
                     keep(bytes);
                   },
                   {}});
  sides.push_back({"g_base64_decode_step",
                   [&] {
                     gint state = 0;
                     guint save = 0;
                     const gsize size = g_base64_decode_step(text.data(), text.size(),
                                                             glib_out.data(), &state, &save);
                     keep(size);
                   },
                   {}});
  sides.push_back({"plain copy",
                   [&] {
                     std::memcpy(copy.data(), text.data(), text.size());
                     keep(copy);
                   },
                   {}});

  std::printf("\n%s: %.1f MB of base64 text, MB/s of text\n", c.label,
              static_cast<double>(text.size()) * kMega);
  tamzo::bench::run_interleaved(sides, rounds, c.repeat, static_cast<double>(text.size()));
  tamzo::bench::print_interleaved(sides, "MB/s", kMega);
  const double into = tamzo::bench::figures_of(sides[0].rate).median;
  const double glib = tamzo::bench::figures_of(sides[2].rate).median;
  std::printf("lenient into a buffer / GLib %.2f   target: at least %.2f (%s)\n", into / glib,
              kTargetOverGlib, into / glib >= kTargetOverGlib ? "met" : "missed");
}

std::optional<int> parse_rounds(int argc, char** argv) {
  if (argc == 1) return kDefaultRounds;
  if (argc != 3 || std::string_view(argv[1]) != "--rounds") return std::nullopt;
  char* end = nullptr;
  const long rounds = std::strtol(argv[2], &end, 10);
  if (*argv[2] == '\0' || *end != '\0' || rounds < 1 || rounds > 1000) return std::nullopt;
  return static_cast<int>(rounds);
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<int> rounds = parse_rounds(argc, argv);
  if (!rounds) {
    std::fprintf(stderr, "usage: %s [--rounds N]   (N from 1 to 1000; default %d)\n",
                 argc > 0 ? argv[0] : "base64_bench", kDefaultRounds);
    return 2;
  }
  for (const Case& c : kCases) run_case(c, *rounds);
  return 0;
}
