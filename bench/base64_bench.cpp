// Decoding speed of the download chunks' base64 reader, beside GLib's g_base64_decode_step
// and a plain copy of the same text, in one run. Each decodes 2 MiB of random bytes as
// base64 (what a page sends per chunk), without and with CR LF every 76 symbols. Speed is
// counted in bytes of base64 text per second.
#include <benchmark/benchmark.h>
#include <glib.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "src/update/base64_lenient.h"

namespace {

constexpr std::size_t kChunkBytes = 2 << 20;
constexpr double kTargetOverGlib = 1.5;

std::string make_text(bool line_breaks) {
  std::mt19937_64 random(7);
  std::string bytes(kChunkBytes, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xff);
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string text(encoded);
  g_free(encoded);
  if (line_breaks) {
    std::string broken;
    broken.reserve(text.size() + text.size() / 76 * 2 + 2);
    for (std::size_t at = 0; at < text.size(); at += 76) {
      broken.append(text, at, 76);
      broken += "\r\n";
    }
    text = std::move(broken);
  }
  return text;
}

const std::string& text_for(const benchmark::State& state) {
  static const std::string plain = make_text(false);
  static const std::string broken = make_text(true);
  return state.range(0) == 0 ? plain : broken;
}

// The described function: a new string per call.
void BM_Lenient(benchmark::State& state) {
  const std::string& text = text_for(state);
  for (auto _ : state) {
    auto bytes = tamzo::decode_base64_lenient(text);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Into a buffer that stays, as GLib's is here and as the chunk command's is.
void BM_LenientIntoBuffer(benchmark::State& state) {
  const std::string& text = text_for(state);
  std::vector<char> out(tamzo::base64_decode_bound(text.size()));
  for (auto _ : state) {
    auto size = tamzo::decode_base64_lenient_to(text, out.data());
    benchmark::DoNotOptimize(size);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_GlibDecodeStep(benchmark::State& state) {
  const std::string& text = text_for(state);
  std::vector<guchar> out(text.size() / 4 * 3 + 3);
  for (auto _ : state) {
    gint decode_state = 0;
    guint save = 0;
    const gsize size =
        g_base64_decode_step(text.data(), text.size(), out.data(), &decode_state, &save);
    benchmark::DoNotOptimize(size);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_PlainCopy(benchmark::State& state) {
  const std::string& text = text_for(state);
  std::vector<char> out(text.size());
  for (auto _ : state) {
    std::memcpy(out.data(), text.data(), text.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Medians of several repetitions: the figures are compared with each other.
constexpr int kRepetitions = 7;
BENCHMARK(BM_Lenient)->Arg(0)->Arg(1)->Repetitions(kRepetitions)->ReportAggregatesOnly();
BENCHMARK(BM_LenientIntoBuffer)->Arg(0)->Arg(1)->Repetitions(kRepetitions)->ReportAggregatesOnly();
BENCHMARK(BM_GlibDecodeStep)->Arg(0)->Arg(1)->Repetitions(kRepetitions)->ReportAggregatesOnly();
BENCHMARK(BM_PlainCopy)->Arg(0)->Arg(1)->Repetitions(kRepetitions)->ReportAggregatesOnly();

// Prints as the console does, and keeps each run's bytes per second for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> rates;  // run name -> MB/s

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      auto it = run.counters.find("bytes_per_second");
      if (it == run.counters.end()) continue;
      // The median of the repetitions.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        rates[run.run_name.function_name + "/" + run.run_name.args] = it->second.value / 1e6;
      }
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\nbase64 text of a 2 MiB chunk, MB/s of text (medians of %d):\n", kRepetitions);
  for (const char* arg : {"0", "1"}) {
    const std::string suffix = std::string("/") + arg;
    const auto rate = [&](const char* name) {
      auto it = reporter.rates.find(name + suffix);
      return it == reporter.rates.end() ? 0.0 : it->second;
    };
    const double lenient = rate("BM_Lenient");
    const double into = rate("BM_LenientIntoBuffer");
    const double glib = rate("BM_GlibDecodeStep");
    const double copy = rate("BM_PlainCopy");
    if (glib <= 0) continue;
    std::printf("  %s: lenient %.0f (into a buffer %.0f), GLib %.0f, copy %.0f\n",
                *arg == '0' ? "one line          " : "CR LF every 76    ", lenient, into, glib,
                copy);
    std::printf("    lenient / GLib %.2f (into a buffer %.2f)   target: at least %.2f (%s)\n",
                lenient / glib, into / glib, kTargetOverGlib,
                lenient / glib >= kTargetOverGlib ? "met" : "missed");
  }
  return 0;
}
