// The price of a frame: one small procedure with QOR_FRAME against the same procedure without
// it (the peer), neither inlined. Their difference per call is the push and the pop.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "qor/runtime/frames.hpp"

namespace {

// No DoNotOptimize inside: its "memory" clobber would also pin the frame guard to memory,
// which an ordinary call in a real procedure does not. The loop's data dependency is enough
// to keep every call. Every function here starts on a 64-byte boundary: where a few-cycle
// function lands relative to the 32-byte fetch blocks changes its speed by a cycle or more,
// and the two variants must differ in their frames alone, not in their placement.
__attribute__((noinline, aligned(64))) std::uint64_t stepWithoutFrame(std::uint64_t x) {
  return x * 3 + 1;
}

__attribute__((noinline, aligned(64))) std::uint64_t stepWithFrame(std::uint64_t x) {
  QOR_FRAME();
  return x * 3 + 1;
}

// Each call takes the previous result, so the calls cannot overlap or be folded away.
// The loop keeps a frame itself, as callers in the system do, so each call's frame has a caller.
template <std::uint64_t (*Step)(std::uint64_t)>
__attribute__((noinline, aligned(64))) void callInALoop(benchmark::State& state) {
  QOR_FRAME();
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
