// Speed of the float text: qor::text::toString(double) against its peers in the same run, on
// random-bit doubles and on short decimals (45.0, 0.1, 1234.5, ...). Each benchmark names its
// peer. Read the ratios off medians: --benchmark_repetitions=10 --benchmark_report_aggregates_only.
#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "qor/text/digitsutils.hpp"
#include "qor/text/formatfloat.hpp"

#ifdef QOR_BENCH_HAVE_FMT
#include <fmt/format.h>
#endif

namespace {

constexpr std::size_t DataSize = 1 << 14;  // a power of two; fits in L1/L2 with its texts

// Finite doubles from uniformly random bit patterns (mostly 16-17 digits, scientific).
const std::vector<double>& randomBitDoubles() {
  static const std::vector<double> data = [] {
    std::vector<double> v;
    std::mt19937_64 rng(12345);
    while (v.size() < DataSize) {
      const double x = std::bit_cast<double>(rng());
      if (std::isfinite(x)) v.push_back(x);
    }
    return v;
  }();
  return data;
}

// Short decimals: one to five significant digits, zero to four places behind the point
// (45.0, 0.1, 1234.5, 3.25, 180.0, ...), of either sign.
const std::vector<double>& shortDecimals() {
  static const std::vector<double> data = [] {
    std::vector<double> v;
    std::mt19937_64 rng(67890);
    while (v.size() < DataSize) {
      const auto digits = static_cast<long>(1 + rng() % 99999);
      const int places = static_cast<int>(rng() % 5);
      std::string text = std::to_string(digits) + "e-" + std::to_string(places);
      double x = std::strtod(text.c_str(), nullptr);
      if (rng() & 1) x = -x;
      v.push_back(x);
    }
    return v;
  }();
  return data;
}

template <typename Convert>
void run(benchmark::State& state, const std::vector<double>& data, Convert convert) {
  std::size_t i = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string s = convert(data[i++ & (DataSize - 1)]);
    bytes += s.size();
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["chars"] =
      benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
}

std::string viaQor(double x) { return qor::text::toString(x); }

std::string viaToChars(double x) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, r.ptr);
}

std::string viaSnprintf(double x) {
  char buf[32];
  const int n = std::snprintf(buf, sizeof buf, "%.17g", x);
  return std::string(buf, static_cast<std::size_t>(n));
}

#ifdef QOR_BENCH_HAVE_FMT
std::string viaFmt(double x) { return fmt::format("{}", x); }
#endif

// Conversions into a buffer only (no std::string), to see the digit path apart from allocation.
template <typename Write>
void runBuffer(benchmark::State& state, const std::vector<double>& data, Write write) {
  std::size_t i = 0;
  char buf[qor::text::FloatBufferSize];
  for (auto _ : state) {
    const int n = write(buf, data[i++ & (DataSize - 1)]);
    benchmark::DoNotOptimize(buf);
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations());
}

int qorBuffer(char (&buf)[qor::text::FloatBufferSize], double x) {
  return qor::text::toChars(buf, x, true);
}

int toCharsBuffer(char (&buf)[qor::text::FloatBufferSize], double x) {
  return static_cast<int>(std::to_chars(buf, buf + sizeof buf, x).ptr - buf);
}

void BM_RandomBits_qorToString(benchmark::State& s) {
  run(s, randomBitDoubles(), [](double x) { return viaQor(x); });
}
void BM_RandomBits_stdToChars(benchmark::State& s) {
  run(s, randomBitDoubles(), [](double x) { return viaToChars(x); });
}
void BM_RandomBits_snprintf17g(benchmark::State& s) {
  run(s, randomBitDoubles(), [](double x) { return viaSnprintf(x); });
}
void BM_ShortDecimals_qorToString(benchmark::State& s) {
  run(s, shortDecimals(), [](double x) { return viaQor(x); });
}
void BM_ShortDecimals_stdToChars(benchmark::State& s) {
  run(s, shortDecimals(), [](double x) { return viaToChars(x); });
}
void BM_ShortDecimals_snprintf17g(benchmark::State& s) {
  run(s, shortDecimals(), [](double x) { return viaSnprintf(x); });
}
void BM_RandomBits_qorToChars_bufferOnly(benchmark::State& s) {
  runBuffer(s, randomBitDoubles(), [](auto& b, double x) { return qorBuffer(b, x); });
}
void BM_RandomBits_stdToChars_bufferOnly(benchmark::State& s) {
  runBuffer(s, randomBitDoubles(), [](auto& b, double x) { return toCharsBuffer(b, x); });
}
void BM_ShortDecimals_qorToChars_bufferOnly(benchmark::State& s) {
  runBuffer(s, shortDecimals(), [](auto& b, double x) { return qorBuffer(b, x); });
}
void BM_ShortDecimals_stdToChars_bufferOnly(benchmark::State& s) {
  runBuffer(s, shortDecimals(), [](auto& b, double x) { return toCharsBuffer(b, x); });
}

BENCHMARK(BM_RandomBits_qorToString);
BENCHMARK(BM_RandomBits_stdToChars);
BENCHMARK(BM_RandomBits_snprintf17g);
BENCHMARK(BM_ShortDecimals_qorToString);
BENCHMARK(BM_ShortDecimals_stdToChars);
BENCHMARK(BM_ShortDecimals_snprintf17g);
BENCHMARK(BM_RandomBits_qorToChars_bufferOnly);
BENCHMARK(BM_RandomBits_stdToChars_bufferOnly);
BENCHMARK(BM_ShortDecimals_qorToChars_bufferOnly);
BENCHMARK(BM_ShortDecimals_stdToChars_bufferOnly);

#ifdef QOR_BENCH_HAVE_FMT
void BM_RandomBits_fmtFormat(benchmark::State& s) {
  run(s, randomBitDoubles(), [](double x) { return viaFmt(x); });
}
void BM_ShortDecimals_fmtFormat(benchmark::State& s) {
  run(s, shortDecimals(), [](double x) { return viaFmt(x); });
}
BENCHMARK(BM_RandomBits_fmtFormat);
BENCHMARK(BM_ShortDecimals_fmtFormat);
#endif

// Integer text against std::to_chars.
const std::vector<std::int64_t>& randomInts() {
  static const std::vector<std::int64_t> data = [] {
    std::vector<std::int64_t> v;
    std::mt19937_64 rng(4242);
    for (std::size_t i = 0; i < DataSize; ++i) {
      v.push_back(static_cast<std::int64_t>(rng() >> (rng() % 64)) * ((rng() & 1) ? 1 : -1));
    }
    return v;
  }();
  return data;
}

void BM_Int_qorToString(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    std::string s = qor::text::toString(randomInts()[i++ & (DataSize - 1)]);
    benchmark::DoNotOptimize(s);
  }
}
void BM_Int_stdToChars(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, randomInts()[i++ & (DataSize - 1)]);
    std::string s(buf, r.ptr);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_Int_qorToString);
BENCHMARK(BM_Int_stdToChars);

}  // namespace

int main(int argc, char** argv) {
#ifdef QOR_BENCH_HAVE_FMT
  benchmark::AddCustomContext("fmt", "{fmt} " + std::to_string(FMT_VERSION));
#else
  std::fprintf(stderr,
               "text_bench: {fmt} was not found at build time; its benchmarks are left out\n");
  benchmark::AddCustomContext("fmt", "left out (not found at build time)");
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
