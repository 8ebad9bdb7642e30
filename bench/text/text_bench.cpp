// Speed of the float text against its peers in the same run: qor::text::toChars into a buffer
// and qor::text::toString against std::to_chars, snprintf("%.17g") and, when installed, {fmt},
// on random-bit doubles, short decimals (45.0, 0.1, 1234.5, ...), the dtoa-benchmark mixed set
// (random values rounded to 1..17 significant digits, shuffled) and each digit count alone.
// Read ratios off medians of one run: --benchmark_repetitions=10
// --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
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

using Data = std::vector<double>;

// Finite doubles from uniformly random bit patterns (mostly 16-17 digits, scientific).
Data randomBitDoubles() {
  Data v;
  // The fixed seed gives the same values in every run, so two runs measure the same inputs.
  std::mt19937_64 rng(12345);
  while (v.size() < DataSize) {
    const double x = std::bit_cast<double>(rng());
    // Infinities and NaNs are dropped, so the loop counts the values kept rather than the draws.
    if (std::isfinite(x)) v.push_back(x);
  }
  return v;
}

// Short decimals: one to five significant digits, zero to four places behind the point
// (45.0, 0.1, 1234.5, 3.25, 180.0, ...), of either sign.
Data shortDecimals() {
  Data v;
  std::mt19937_64 rng(67890);
  while (v.size() < DataSize) {
    // Drawn evenly from 1 to 99999, so about nine in ten start with five digits, before trailing
    // zeros fall away.
    const auto digits = static_cast<long>(1 + rng() % 99999);
    const int places = static_cast<int>(rng() % 5);
    // The decimal is parsed from text, which gives the double nearest to it: digits 12345 and
    // places 4 make "12345e-4", read as 1.2345.
    std::string text = std::to_string(digits) + "e-" + std::to_string(places);
    double x = std::strtod(text.c_str(), nullptr);
    if (rng() & 1) x = -x;
    v.push_back(x);
  }
  return v;
}

// Random finite bit patterns printed with `digits` significant digits and read back.
void appendRounded(Data& v, std::size_t count, int digits, std::mt19937_64& rng) {
  // The index moves only when a value is kept, so exactly `count` values are appended however many
  // patterns are rejected.
  for (std::size_t i = 0; i < count;) {
    const double x = std::bit_cast<double>(rng());
    if (!std::isfinite(x)) continue;
    char text[40];
    // %e prints one digit before the point, so the precision is one less than the digits wanted.
    // With 17 digits the longest text has 24 characters: sign, digit, point, 16 digits, and an
    // exponent such as e-308.
    std::snprintf(text, sizeof text, "%.*e", digits - 1, x);
    v.push_back(std::strtod(text, nullptr));
    ++i;
  }
}

// The dtoa-benchmark data set: 1..17 significant digits in equal shares, shuffled.
Data mixedDigits() {
  Data v;
  std::mt19937_64 rng(117);
  // Seventeen shares of 16384 / 16 = 1024 make 17408 values, more than needed. The shuffle must
  // come before the resize: the 1024 values cut off are then a random choice, where otherwise the
  // whole 17-digit share would be lost.
  for (int digits = 1; digits <= 17; ++digits) appendRounded(v, DataSize / 16, digits, rng);
  std::shuffle(v.begin(), v.end(), rng);
  v.resize(DataSize);
  return v;
}

Data oneDigitCount(int digits) {
  Data v;
  // Each digit count has its own seed, 1001 to 1017, so the sets start from different patterns and
  // still repeat from run to run.
  std::mt19937_64 rng(static_cast<std::uint64_t>(1000 + digits));
  appendRounded(v, DataSize, digits, rng);
  return v;
}

// ---- The peers, into a caller's buffer and into a new string. ----

using Buffer = char[qor::text::FloatBufferSize];

// The writers share one signature, so that intoBuffer can take any of them, and each returns the
// length of the text.
int qorToChars(Buffer& b, double x) { return qor::text::toChars(b, x, true); }
int stdToChars(Buffer& b, double x) {
  // std::to_chars writes no terminating zero and returns the end of the text, so the length is a
  // difference of pointers. `sizeof b` is the whole buffer because b is a reference to an array.
  return static_cast<int>(std::to_chars(b, b + sizeof b, x).ptr - b);
}
// 17 significant digits bring every finite double back exactly, but the text is often longer than
// the shortest one: 0.1 becomes 0.10000000000000001.
int snprintf17g(Buffer& b, double x) { return std::snprintf(b, sizeof b, "%.17g", x); }
#ifdef QOR_BENCH_HAVE_FMT
int fmtFormatTo(Buffer& b, double x) { return static_cast<int>(fmt::format_to(b, "{}", x) - b); }
#endif

std::string qorToString(double x) { return qor::text::toString(x); }
std::string stdToCharsString(double x) {
  Buffer b;
  // Building the string is part of what is timed, since qorToString returns a string too.
  return std::string(b, static_cast<std::size_t>(stdToChars(b, x)));
}
std::string snprintf17gString(double x) {
  Buffer b;
  return std::string(b, static_cast<std::size_t>(snprintf17g(b, x)));
}
#ifdef QOR_BENCH_HAVE_FMT
std::string fmtFormat(double x) { return fmt::format("{}", x); }
#endif

// The writer is a template argument, so each one gets its own loop with a direct call that the
// compiler may inline, not a call through a pointer.
template <int (*Write)(Buffer&, double)>
void intoBuffer(benchmark::State& state, const Data& data) {
  std::size_t i = 0;
  Buffer buf;
  for (auto _ : state) {
    // The mask wraps the index round the data without a division: after 16383 comes 0 again.
    const int n = Write(buf, data[i++ & (DataSize - 1)]);
    // Makes the compiler treat the buffer as read; otherwise it could drop the writes of an
    // inlined writer.
    benchmark::DoNotOptimize(buf);
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations());
}

template <std::string (*Convert)(double)>
void intoString(benchmark::State& state, const Data& data) {
  std::size_t i = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string s = Convert(data[i++ & (DataSize - 1)]);
    bytes += s.size();
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations());
  // The mean length of a text, already divided by the iterations, hence a plain counter. It shows
  // when one converter writes longer texts than another.
  state.counters["chars"] =
      benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
}

struct DataSet {
  const char* name;
  const Data* data;
};

void registerAll() {
  // The sets are static because the registered lambdas keep pointers to them and run only after
  // this function has returned.
  static const Data random = randomBitDoubles();
  static const Data shortOnes = shortDecimals();
  static const Data mixed = mixedDigits();
  for (const DataSet& set : {DataSet{"RandomBits", &random}, DataSet{"ShortDecimals", &shortOnes},
                             DataSet{"Mixed1to17Digits", &mixed}}) {
    const std::string prefix = std::string("BM_") + set.name + "_";
    // The lambdas capture this pointer by value; `set` itself is gone when the loop ends.
    const Data* d = set.data;
    benchmark::RegisterBenchmark((prefix + "buffer_qorToChars").c_str(),
                                 [d](benchmark::State& s) { intoBuffer<qorToChars>(s, *d); });
    benchmark::RegisterBenchmark((prefix + "buffer_stdToChars").c_str(),
                                 [d](benchmark::State& s) { intoBuffer<stdToChars>(s, *d); });
    benchmark::RegisterBenchmark((prefix + "buffer_snprintf17g").c_str(),
                                 [d](benchmark::State& s) { intoBuffer<snprintf17g>(s, *d); });
    benchmark::RegisterBenchmark((prefix + "string_qorToString").c_str(),
                                 [d](benchmark::State& s) { intoString<qorToString>(s, *d); });
    benchmark::RegisterBenchmark((prefix + "string_stdToCharsPlusString").c_str(),
                                 [d](benchmark::State& s) { intoString<stdToCharsString>(s, *d); });
    benchmark::RegisterBenchmark(
        (prefix + "string_snprintf17gPlusString").c_str(),
        [d](benchmark::State& s) { intoString<snprintf17gString>(s, *d); });
#ifdef QOR_BENCH_HAVE_FMT
    benchmark::RegisterBenchmark((prefix + "buffer_fmtFormatTo").c_str(),
                                 [d](benchmark::State& s) { intoBuffer<fmtFormatTo>(s, *d); });
    benchmark::RegisterBenchmark((prefix + "string_fmtFormat").c_str(),
                                 [d](benchmark::State& s) { intoString<fmtFormat>(s, *d); });
#endif
  }

  // The per-digit-count table: one data set per number of significant digits.
  static std::vector<Data> byDigits;
  // All 17 sets are added before the next loop takes their addresses, because a push_back that
  // reallocates would leave earlier pointers dangling.
  for (int digits = 1; digits <= 17; ++digits) byDigits.push_back(oneDigitCount(digits));
  for (int digits = 1; digits <= 17; ++digits) {
    const Data* d = &byDigits[static_cast<std::size_t>(digits - 1)];
    const std::string suffix = "/digits:" + std::to_string(digits);
    benchmark::RegisterBenchmark(("BM_Digits_buffer_qorToChars" + suffix).c_str(),
                                 [d](benchmark::State& s) { intoBuffer<qorToChars>(s, *d); });
    benchmark::RegisterBenchmark(("BM_Digits_buffer_stdToChars" + suffix).c_str(),
                                 [d](benchmark::State& s) { intoBuffer<stdToChars>(s, *d); });
  }
}

// Integer text against std::to_chars.
const std::vector<std::int64_t>& randomInts() {
  static const std::vector<std::int64_t> data = [] {
    std::vector<std::int64_t> v;
    std::mt19937_64 rng(4242);
    for (std::size_t i = 0; i < DataSize; ++i) {
      // A shift of 0 to 63 bits varies the magnitude: a shift of 60 leaves 0 to 15. Without it
      // nearly all numbers would have 18 or 19 digits.
      v.push_back(static_cast<std::int64_t>(rng() >> (rng() % 64)) * ((rng() & 1) ? 1 : -1));
    }
    return v;
  }();
  return data;
}

void BM_Int_qorToString(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    // Both integer benchmarks fetch the data through this call inside the loop, so its cost weighs
    // on both alike.
    std::string s = qor::text::toString(randomInts()[i++ & (DataSize - 1)]);
    benchmark::DoNotOptimize(s);
  }
}
void BM_Int_stdToChars(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    // Room for the longest value, -9223372036854775808, which has 20 characters.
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
  // Goes to stderr so that it does not mix with a report written to stdout.
  std::fprintf(stderr,
               "text_bench: {fmt} was not found at build time; its benchmarks are left out\n");
  benchmark::AddCustomContext("fmt", "left out (not found at build time)");
#endif
  // Must come before RunSpecifiedBenchmarks, which runs what is registered by then. The
  // floating-point sets are built here too, outside the timed loops.
  registerAll();
  benchmark::Initialize(&argc, argv);
  // Initialize takes out the flags it knows; anything left, such as a misspelt flag, ends the
  // program before a measurement starts.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
