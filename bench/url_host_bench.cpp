// Domain to ASCII at 1x, 8x and 64x a host's length, in time per byte of the host: ours,
// which goes piece by piece, beside ICU's whole-domain call in interleaved rounds. Two
// hosts: many short non-ASCII labels ("ü." repeated), where ICU's call grows quadratic,
// and one long label mixing ASCII, Latin and CJK, which ICU refuses past 1,000 code points;
// there the reference is ICU's processing without the encoding (nameToUnicode).
#include <unicode/uidna.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "bench/interleaved.h"
#include "url/idna.h"

namespace {

constexpr int kRounds = 5;

const UIDNA* uts46() {
  static UIDNA* const idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    return uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                               UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
                           &status);
  }();
  return idna;
}

// ICU over the whole domain; to ASCII or only to its processed Unicode form.
std::size_t icu_whole(std::string_view domain, bool to_ascii) {
  static std::string out;
  out.resize(domain.size() * 4 + 64);
  UErrorCode status = U_ZERO_ERROR;
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  const auto length = static_cast<std::int32_t>(domain.size());
  const auto room = static_cast<std::int32_t>(out.size());
  const std::int32_t written = to_ascii ? uidna_nameToASCII_UTF8(uts46(), domain.data(), length,
                                                                 out.data(), room, &info, &status)
                                        : uidna_nameToUnicodeUTF8(uts46(), domain.data(), length,
                                                                  out.data(), room, &info, &status);
  return U_SUCCESS(status) ? static_cast<std::size_t>(written) : 0;
}

std::string repeat(std::string_view piece, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

struct Host {
  const char* name;
  std::string_view piece;
  std::size_t base_count;  // pieces at 1x
  bool reference_to_ascii;
};

void run(const Host& host) {
  std::printf("%s\n", host.name);
  for (std::size_t scale : {1u, 8u, 64u}) {
    const std::string domain = repeat(host.piece, host.base_count * scale);
    volatile std::size_t sink = 0;
    std::vector<tamzo::bench::Side> sides = {
        {"ours",
         [&] { sink = sink + url::detail::domain_to_ascii(domain).value_or("").size(); },
         {}},
        {host.reference_to_ascii ? "ICU nameToASCII" : "ICU nameToUnicode",
         [&] { sink = sink + icu_whole(domain, host.reference_to_ascii); },
         {}},
    };
    const int repeat_count = scale == 1 ? 20 : scale == 8 ? 3 : 1;
    tamzo::bench::run_interleaved(sides, kRounds, repeat_count, static_cast<double>(domain.size()));
    std::printf("  %2zux (%zu bytes)\n", scale, domain.size());
    std::vector<double> medians;
    for (const auto& side : sides) {
      std::vector<double> per_byte;
      for (double rate : side.rate) per_byte.push_back(1e9 / rate);
      const auto f = tamzo::bench::figures_of(per_byte);
      std::printf("    %-20s ns/byte min %8.2f  median %8.2f  max %8.2f  (%zu rounds)\n",
                  side.name.c_str(), f.min, f.median, f.max, side.rate.size());
      medians.push_back(f.median);
    }
    std::printf("    ratio of medians ours / %s: %.3f\n", sides[1].name.c_str(),
                medians[0] / medians[1]);
  }
}

}  // namespace

int main() {
  // ICU answers an error past 1,000 code points in a label, so its figure for the long label
  // is that of the processing alone.
  run({"many labels: \"\xc3\xbc.\" repeated", "\xc3\xbc.", 2048, true});
  run({"one label: \"a\xc3\xbc\xe4\xb8\xad\" repeated", "a\xc3\xbc\xe4\xb8\xad", 2048, false});
  return 0;
}
