// The price of a frame: one small procedure with QOR_FRAME against the same procedure without
// it (the peer), neither inlined. Their difference per call is the push and the pop.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "runtime/frames.hpp"

namespace {

__attribute__((noinline)) std::uint64_t stepWithoutFrame(std::uint64_t x) {
  benchmark::DoNotOptimize(x);
  return x * 3 + 1;
}

__attribute__((noinline)) std::uint64_t stepWithFrame(std::uint64_t x) {
  QOR_FRAME();
  benchmark::DoNotOptimize(x);
  return x * 3 + 1;
}

// Each call takes the previous result, so the calls cannot overlap or be folded away.
template <std::uint64_t (*Step)(std::uint64_t)>
void callInALoop(benchmark::State& state) {
  std::uint64_t x = 1;
  for (auto _ : state) {
    x = Step(x);
  }
  benchmark::DoNotOptimize(x);
}

void BM_ProcedureWithoutFrame(benchmark::State& state) { callInALoop<stepWithoutFrame>(state); }
void BM_ProcedureWithFrame(benchmark::State& state) { callInALoop<stepWithFrame>(state); }

}  // namespace

BENCHMARK(BM_ProcedureWithoutFrame);
BENCHMARK(BM_ProcedureWithFrame);
